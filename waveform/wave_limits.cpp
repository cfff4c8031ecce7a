// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveform/wave_limits.h"

#include "text/integer_text.h"

WaveLimits WaveLimitsFromTexts(const QString& lowText, const QString& highText) {
    if (!IsDigitText(lowText))
        return {};
    const std::int32_t low = DigitsToInt32(lowText);
    if (!IsDigitText(highText))
        return {};
    const std::int32_t high = DigitsToInt32(highText);
    return {low, high, high};
}
