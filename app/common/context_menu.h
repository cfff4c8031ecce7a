// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QMenu;
class QWidget;

// The program's one way of giving a widget a context menu. Each time the user asks for it,
// makeMenu builds a new menu; it is shown where the user asked and deletes itself once closed.
// A function that makes such a menu hands it over to its caller, which owns it from then on
// (ConnectContextMenu, or a test that inspects it).
void ConnectContextMenu(QWidget* widget, std::function<QMenu*()> makeMenu);
