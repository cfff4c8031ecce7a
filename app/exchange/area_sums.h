// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TForm1;

// Send_Sum / Receive_Sum: adds up the hexadecimal pairs of one data area, alternately.
void Button13Click(TForm1& form);
// Removes the sums' labels, stops the timer and beeps.
void Timer1Timer(TForm1& form);
