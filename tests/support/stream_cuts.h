// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ways a stream test cuts a stream into blocks, as reads may: not at all, once at every
// offset (every 97th in a long stream), and between every two bytes. Each is a list of the
// offsets where blocks end.

#include <QList>

inline QList<QList<qsizetype>> StreamCuts(qsizetype size) {
    QList<QList<qsizetype>> cuts{{}};
    const qsizetype step = size > 100 ? 97 : 1;
    for (qsizetype cut = 0; cut <= size; cut += step)
        cuts.append(QList<qsizetype>{cut});
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < size; ++cut)
        everyByte.append(cut);
    cuts.append(everyByte);
    return cuts;
}
