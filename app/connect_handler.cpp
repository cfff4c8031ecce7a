#include "app/connect_handler.h"

#include "app/error_report.h"
#include "app/selector.h"

#include <QPushButton>
#include <QTimer>

void ConnectClick(QPushButton* button, std::function<void()> handler) {
    QObject::connect(button, &QPushButton::clicked, button,
                     [handler = std::move(handler)] { RunHandler(handler); });
}

void ConnectChange(Selector* selector, std::function<void()> handler) {
    QObject::connect(selector, &Selector::Changed, selector,
                     [handler = std::move(handler)] { RunHandler(handler); });
}

void ConnectTimeout(QTimer* timer, std::function<void()> handler) {
    QObject::connect(timer, &QTimer::timeout, timer,
                     [handler = std::move(handler)] { RunHandler(handler); });
}
