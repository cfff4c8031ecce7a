#pragma once

class TForm1;
class TForm2;
class PortWaiter;
class WaveDisplay;

// Connects every control of both windows, the timer and the serial port's events to their
// handlers. Each handler runs inside the default error report's boundary.
void ConnectControls(TForm1& form, TForm2& notices, WaveDisplay& wave, PortWaiter& waiter);
