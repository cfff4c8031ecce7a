#pragma once

class PortStatusWindow;
class TForm1;
class TForm2;
class WaveDisplay;

// Connects every control of the windows, the context menus, the timers and the serial port's
// events to their handlers. Each handler runs inside the default error report's boundary.
void ConnectControls(TForm1& form, TForm2& notices, WaveDisplay& wave, PortStatusWindow& status);
