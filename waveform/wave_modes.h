// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// What a byte block turns into on the chart. The wave-mode selector lists WaveModeChoices; a
// mode is read from its selected entry when a block is plotted, and no entry selected means no
// waveform.
enum WaveMode : int {
    NoWaveSelected = -1,
    SingleByteAutomatic = 0,
    SingleByteUserRange = 1,
    SingleByteFixed255 = 2, // the mode that may deal a block over the series
    DoubleByteAutomatic = 3,
    DoubleByteUserRange = 4,
    DoubleByteFixed65535 = 5,
    DoubleByteFixed3000 = 6,
    NoWaveDisplay = 7,
};

struct WaveModeChoice {
    const char* caption;
    WaveMode mode;
};
inline constexpr auto WaveModeChoices = std::to_array<WaveModeChoice>({
    {"单字节自动", SingleByteAutomatic},
    {"单字节自选", SingleByteUserRange},
    {"单字节0-255", SingleByteFixed255},
    {"双字节自动", DoubleByteAutomatic},
    {"双字节自选", DoubleByteUserRange},
    {"双字节0-65535", DoubleByteFixed65535},
    {"双字节0-3000", DoubleByteFixed3000},
    {"无波形显示", NoWaveDisplay},
});

// The selector starts with no entry selected and shows this text instead.
inline constexpr const char* WaveModePlaceholder = "波形显示";

// The mode of the selector's entry at index; NoWaveSelected for -1 or any other index.
WaveMode WaveModeForIndex(int index);
