// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/context_menu.h"

#include <QAbstractScrollArea>
#include <QMenu>

void ConnectContextMenu(QWidget* widget, std::function<QMenu*()> makeMenu) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area (a chart view, a table) reports the position in its viewport's coordinates.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* origin = area ? area->viewport() : widget;
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [origin, makeMenu = std::move(makeMenu)](const QPoint& pos) {
                         QMenu* menu = makeMenu();
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->popup(origin->mapToGlobal(pos));
                     });
}
