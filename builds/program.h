// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/build_profile.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port_status_window.h"
#include "builds/command_line.h"
#include "exchange/block_tip.h"
#include "exchange/capture_replay.h"
#include "exchange/capture_writer.h"
#include "port/port_waiter.h"
#include "waveform/wave_display.h"

// One whole program: the notice window, the main window, the live waveform on its chart, the
// wait for a lost device, capture and replay, the port status window, and every control
// connected to its handler, started as the command line asks. Tests build one exactly as the
// programs do.
class Program {
public:
    explicit Program(const BuildProfile& profile, const StartOptions& options = {});

    TForm2 Form2;
    TForm1 Form1;
    WaveDisplay Wave;
    PortWaiter Waiter{Form1};
    CaptureWriter Capture;
    CaptureReplay Replay;
    BlockTip ReceiveTip{*Form1.Edit5, Form1.Comm1};
    // Reads Form1's port, so it goes after it.
    PortStatusWindow PortStatus{Form1.Comm1};
};

// Start-up: the application object, both windows, the maximized main window, the event loop
// until the main window closes.
int RunProgram(int argc, char** argv, const BuildProfile& profile);
