// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/traffic_block.h"

#include <cstdint>

class TForm1;
class WaveDisplay;

// Send Data: sends the Send Data Area as hexadecimal pairs or, in the COM-10 display base, as
// characters, one write request per byte. A text longer than the 2048-byte staging area is sent
// whole, in order, as far as the port's write queue takes it; the notice says how many bytes
// were not sent. While the port waits for its lost device, the text is read and checked as
// usual and then refused. The bytes queued are handed on to `sent` as one Send Data run.
void Button12Click(TForm1& form, const TrafficHandOver& sent);

// One received block: plotted on the display in the wave mode, labelled in Edit3 and shown in
// Edit5 in the display base.
void Comm1ReceiveData(TForm1& form, WaveDisplay& display, const std::uint8_t* buffer,
                      std::uint16_t bufferLength);

// Send_Sum / Receive_Sum: adds up the hexadecimal pairs of one data area, alternately.
void Button13Click(TForm1& form);
// Removes the sums' labels, stops the timer and beeps.
void Timer1Timer(TForm1& form);
