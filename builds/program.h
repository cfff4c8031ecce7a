#pragma once

#include "app/build_profile.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port_status_window.h"
#include "waveform/wave_display.h"

// One whole program: the notice window, the main window, the live waveform on its chart, the
// port status window, and every control connected to its handler. Tests build one exactly as
// the programs do.
class Program {
public:
    explicit Program(const BuildProfile& profile);

    TForm2 Form2;
    TForm1 Form1;
    WaveDisplay Wave;
    // Reads Form1's port, so it goes first.
    PortStatusWindow PortStatus;
};

// Start-up: the application object, both windows, the maximized main window, the event loop
// until the main window closes.
int RunProgram(int argc, char** argv, const BuildProfile& profile);
