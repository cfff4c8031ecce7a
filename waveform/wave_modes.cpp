// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveform/wave_modes.h"

#include "text/choice_table.h"

WaveMode WaveModeForIndex(int index) {
    const WaveModeChoice* choice = ChoiceAt(WaveModeChoices, index);
    return choice ? choice->mode : NoWaveSelected;
}
