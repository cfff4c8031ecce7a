// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pair of pseudo-terminals joined by socat, for a real program on the other end of the line:
// the window opens one link, the program the other.

#include "tests/support/child_program.h"

#include <QString>

// Starts socat with the two links; true once it runs. The links show up a moment later.
inline bool StartSocatPair(ChildProgram& socat, const QString& ours, const QString& theirs) {
    return socat.Start(QStringLiteral("socat"),
                       {QStringLiteral("pty,raw,echo=0,link=%1").arg(ours),
                        QStringLiteral("pty,raw,echo=0,link=%1").arg(theirs)});
}
