// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "waveform/fill_plot_model.h"

class TForm1;

// The channel buttons of the multi-channel build: N (group length) and S (channel count), kept
// in their captions "N1".."N8" and "S1".."S8"; nothing but a click changes them.

bool HasChannelButtons(const TForm1& form);

// N and S as the channel buttons show them now. The window must have the channel buttons.
ChannelDealing ReadChannelDealing(const TForm1& form);

// cxButton1Click of the multi-channel build: steps the group length N. No beep.
void GroupLengthClick(TForm1& form);
// cxButton2Click of the multi-channel build: steps the channel count S. No beep.
void ChannelCountClick(TForm1& form);
