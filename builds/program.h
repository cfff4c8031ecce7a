// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/build_profile.h"
#include "app/exchange/answer_responder.h"
#include "app/exchange/answer_rules_window.h"
#include "app/exchange/block_tip.h"
#include "app/exchange/send_tools.h"
#include "app/exchange/traffic_log_window.h"
#include "app/exchange/traffic_path.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port/port_status_window.h"
#include "app/port/port_waiter.h"
#include "app/waveform/wave_display.h"
#include "builds/command_line.h"
#include "exchange/capture_replay.h"
#include "exchange/capture_writer.h"
#include "exchange/traffic_log.h"
#include "serial/named_ports.h"

#include <functional>

// One whole program: the notice window, the main window, the live waveform on its chart, the
// wait for a lost device, capture and replay, the port status window, the send tools, the
// traffic log and its window, the answer rules, and every control connected to its handler, started
// as the command line asks. The port status window, the send tools, the checksums window and the
// traffic log are tool windows of the main window. Tests build one exactly as the programs do.
class Program {
public:
    explicit Program(const BuildProfile& profile, const StartOptions& options = {});

    // The ports named on the command line and added with "Add port…": COM1, COM2, ...
    NamedPorts Ports;
    TForm2 Form2;
    TForm1 Form1;
    WaveDisplay Wave;
    PortWaiter Waiter{Form1};
    CaptureWriter Capture;
    CaptureReplay Replay;
    BlockTip ReceiveTip{*Form1.Edit5, Form1.Comm1};
    // Reads Form1's port, so it goes after it.
    PortStatusWindow PortStatus{Form1.Comm1};
    SendTools Tools;
    TrafficLog Log;
    TrafficLogWindow LogWindow{Log};
    // Every block received, replayed or sent goes this way.
    TrafficPath Traffic{Form1, Wave, ReceiveTip, Capture, Log, LogWindow};
    // Answers what the port receives, the way Traffic passes a send.
    AnswerResponder Answers{Form1, Capture, Traffic.HandOver()};
    AnswerRulesWindow AnswerWindow{Answers};
};

// The whole run of a program: the command line, read before anything else; the application
// object, both windows, the maximized main window and the event loop until the main window
// closes, or a signal to end closes it; then everything closed in order. `started` is handed
// the program once its window shows (tests run it in a process of their own through it).
int RunProgram(int argc, char** argv, const BuildProfile& profile,
               const std::function<void(Program&)>& started = {});
