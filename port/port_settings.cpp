// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/port_settings.h"

#include "text/integer_text.h"

QString CommNameForIndex(int index) {
    return QStringLiteral("COM%1").arg(index + 1);
}

QStringList PortCaptions() {
    QStringList captions;
    for (int i = 0; i < PortCount; ++i)
        captions.append(CommNameForIndex(i));
    return captions;
}

bool IsValidTypedBaudRate(const QString& text) {
    return IsDigitText(text);
}
