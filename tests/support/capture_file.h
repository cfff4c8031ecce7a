// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads a capture file back as a reader must find it, for the tests of capture and replay.

#include "exchange/capture_format.h"

#include <QFile>
#include <QtTest>

#include <string>
#include <vector>

// The records of a capture file: the header line first, then nothing but records. A line that is
// anything else fails the test.
inline void ReadCapture(const QString& path, std::vector<CaptureRecord>& records) {
    records.clear();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray text = file.readAll();
    QVERIFY2(text.isEmpty() || text.endsWith('\n'), "the file ends in a cut line");
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // after the last newline
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.front().toStdString(), std::string(CaptureHeader));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        CaptureRecord record;
        std::string problem;
        QVERIFY2(ParseCaptureLine(lines[i].toStdString(), record, problem),
                 qPrintable(QStringLiteral("line %1: %2")
                                .arg(i + 1)
                                .arg(problem.empty() ? QStringLiteral("not a record")
                                                     : QString::fromStdString(problem))));
        records.push_back(record);
    }
}
