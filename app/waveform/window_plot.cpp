// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveform/window_plot.h"

#include "app/form1.h"
#include "app/selector.h"
#include "app/waveform/channel_buttons.h"
#include "app/waveform/wave_display.h"

#include <QLineEdit>

#include <optional>

WaveMode ReadWaveMode(const TForm1& form) {
    return WaveModeForIndex(form.ComboBox6->currentIndex());
}

WaveLimits ReadWaveLimits(const TForm1& form) {
    return WaveLimitsFromTexts(form.Edit1->text(), form.Edit2->text());
}

void PlotBlock(const TForm1& form, WaveDisplay& display, int waveMode, const WaveLimits& range,
               std::span<const std::uint8_t> bytes, bool allowDealing) {
    std::optional<ChannelDealing> dealing;
    if (allowDealing && waveMode == SingleByteFixed255 && HasChannelButtons(form))
        dealing = ReadChannelDealing(form);
    display.Plot(waveMode, range, bytes, dealing);
}
