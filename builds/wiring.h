#pragma once

class TForm1;
class TForm2;
class WaveDisplay;

// Connects every control of both windows, the timer and the serial port's received data to
// their handlers. Each handler runs inside the default error report's boundary.
void ConnectControls(TForm1& form, TForm2& notices, WaveDisplay& wave);
