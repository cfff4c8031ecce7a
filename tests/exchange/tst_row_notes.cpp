// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/row_notes.h"

#include <QtTest>

// Notes on rows by direction and number: found again, joined on one row, forgotten at a new
// count and beyond their bound.
class TstRowNotes : public QObject {
    Q_OBJECT
private slots:
    void notes() {
        RowNotes notes;
        QVERIFY(notes.Empty());
        notes.Add(TrafficDirection::Received, 3, "matched rule a");
        notes.Add(TrafficDirection::Received, 3, "matched rule b");
        notes.Add(TrafficDirection::Sent, 3, "answer of rule a");
        notes.Add(TrafficDirection::Received, 9, "matched rule a");
        QCOMPARE(notes.Find(TrafficDirection::Received, 3), "matched rule a; matched rule b");
        QCOMPARE(notes.Find(TrafficDirection::Sent, 3), "answer of rule a");
        QCOMPARE(notes.Find(TrafficDirection::Received, 4), "");
        QCOMPARE(notes.Find(TrafficDirection::Received, 9), "matched rule a");
        // Numbers counting from 1 again: a new session, whose notes start afresh.
        notes.Add(TrafficDirection::Received, 1, "matched rule c");
        QCOMPARE(notes.Find(TrafficDirection::Received, 9), "");
        QCOMPARE(notes.Find(TrafficDirection::Sent, 3), "answer of rule a");
        notes.Clear();
        QVERIFY(notes.Empty());
    }

    void keepsTheNewestWithinItsBound() {
        RowNotes notes;
        for (std::uint64_t number = 1; number <= RowNotes::MaxNotes + 10; ++number)
            notes.Add(TrafficDirection::Sent, number, "n");
        QCOMPARE(notes.Find(TrafficDirection::Sent, 10), "");
        QCOMPARE(notes.Find(TrafficDirection::Sent, 11), "n");
        QCOMPARE(notes.Find(TrafficDirection::Sent, RowNotes::MaxNotes + 10), "n");
    }
};

QTEST_GUILESS_MAIN(TstRowNotes)
#include "tst_row_notes.moc"
