// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;
class TrafficLogWindow;

// "Traffic log…", the entry of the Receive Data Area's context menu: shows the traffic log
// window, up to date, in front.
void TrafficLogClick(TrafficLogWindow& window);
// Adds "Traffic log…" to a context menu.
void AddTrafficLogEntry(QMenu& menu, TrafficLogWindow& window);
