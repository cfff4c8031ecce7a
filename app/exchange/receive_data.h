// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class TForm1;
class WaveDisplay;

// One received block: plotted on the display in the wave mode, labelled in Edit3 and shown in
// Edit5 in the display base.
void Comm1ReceiveData(TForm1& form, WaveDisplay& display, const std::uint8_t* buffer,
                      std::uint16_t bufferLength);
