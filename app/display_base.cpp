// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_base.h"

bool IsCharacterForm(const QString& displayBase) {
    return displayBase == QLatin1String(DisplayBaseCharacters);
}

QString NextDisplayBase(const QString& displayBase) {
    return QString::fromLatin1(displayBase == QLatin1String(DisplayBaseHexadecimal)
                                   ? DisplayBaseCharacters
                                   : DisplayBaseHexadecimal);
}
