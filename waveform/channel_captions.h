// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// The multi-channel build keeps the group length N and the channel count S in the captions of
// its two channel buttons, "N1".."N8" and "S1".."S8".

// The caption after one click: "<letter>1".."<letter>7" step up by one, "<letter>8" goes back
// to "<letter>1"; a caption outside the cycle stays as it is.
QString NextChannelCaption(const QString& caption, QChar letter);

// The number a caption carries: its second character as a decimal digit, 1 when there is none.
int ChannelCaptionNumber(const QString& caption);
