// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class PortStatusWindow;
class QMenu;
class TForm1;

// "Port status…", the entry of the context menus of Close COM and of the port selector: shows
// the port status window, up to date, in front.
void PortStatusClick(PortStatusWindow& window);
// Adds "Port status…" to a context menu.
void AddPortStatusEntry(QMenu& menu, PortStatusWindow& window);

// The DTR and RTS switches of the port status window: set the line at once. Where the device has
// no such line (a pseudo-terminal) the switch goes back and the window says so.
void DtrSwitchClick(TForm1& form, PortStatusWindow& window);
void RtsSwitchClick(TForm1& form, PortStatusWindow& window);
// Send break: holds the transmit line at space; the window's BreakTimer ends it after
// PortStatusWindow::BreakMs. Never blocks.
void SendBreakClick(TForm1& form, PortStatusWindow& window);
// The BreakTimer: ends the break.
void BreakTimerTimer(TForm1& form, PortStatusWindow& window);
