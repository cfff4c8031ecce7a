// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Program;

// Connects every control of both windows, the timer, the serial port's events, the capture and
// the replay to their handlers. Each handler runs inside the default error report's boundary.
void ConnectControls(Program& program);
