// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opens a whole program's port on one device, as a user does with Open COM: the port lists that
// device alone, so that COM1, the default selection, is it.

#include "app/form1.h"
#include "builds/program.h"

#include <QPushButton>

#include <string>
#include <vector>

// Clicks Open COM with `device` as COM1 and hides the notice it shows, so that a test sees only
// what comes after. True when the port is open.
inline bool OpenCom1On(Program& program, const std::string& device) {
    program.Form1.Comm1.SetDeviceLister([device] { return std::vector<std::string>{device}; });
    program.Form1.Button10->click();
    program.Form2.hide();
    return program.Form1.Comm1.IsOpen();
}
