// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/traffic_log_handlers.h"

#include "app/connect_handler.h"
#include "app/exchange/traffic_log_window.h"

#include <QMenu>

void TrafficLogClick(TrafficLogWindow& window) {
    window.ShowLog();
}

void AddTrafficLogEntry(QMenu& menu, TrafficLogWindow& window) {
    ConnectTriggered(menu.addAction(QStringLiteral("Traffic log…")),
                     [&window] { TrafficLogClick(window); });
}
