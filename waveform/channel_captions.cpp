// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveform/channel_captions.h"

namespace {
constexpr int CycleLength = 8;
} // namespace

QString NextChannelCaption(const QString& caption, QChar letter) {
    for (int n = 1; n <= CycleLength; ++n) {
        if (caption == QString(letter) + QString::number(n))
            return QString(letter) + QString::number(n % CycleLength + 1);
    }
    return caption;
}

int ChannelCaptionNumber(const QString& caption) {
    if (caption.size() < 2 || !caption[1].isDigit())
        return 1;
    return caption[1].digitValue();
}
