// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TForm1;

// The window's own buttons.

// About / display base: resets the Sum total; shows the About box while Open COM is enabled,
// otherwise switches the display base.
void Button6Click(TForm1& form);

// Exit: beeps and closes the main window, which ends the program.
void Button9Click(TForm1& form);
