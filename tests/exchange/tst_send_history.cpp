// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/send_history.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Entry = SendHistory::Entry;

// The send tools' history: newest first, bounded, kept in a file that is read as untrusted.
class TestSendHistory : public QObject {
    Q_OBJECT
private slots:
    void newestFirstOnce() {
        SendHistory history;
        QVERIFY(history.Add({"01 03", false}));
        QVERIFY(history.Add({"AT", true}));
        QVERIFY(history.Add({"01 03", false}));
        QVERIFY(history.Add({"01 03", true})); // the same text in another base is another entry
        QCOMPARE(history.Entries(),
                 (QList<Entry>{{"01 03", true}, {"01 03", false}, {"AT", true}}));
        QVERIFY(!history.Add({"", true}));
        QVERIFY(!history.Add({QString(SendHistory::MaxTextLength + 1, u'0'), false}));
        for (int i = 0; i < 2 * SendHistory::MaxEntries; ++i)
            history.Add({QString::number(i), true});
        QCOMPARE(history.Entries().size(), SendHistory::MaxEntries);
        QCOMPARE(history.Entries().front().text, QString::number(2 * SendHistory::MaxEntries - 1));
    }

    void roundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config/tessavane/send-history.json");
        SendHistory history;
        history.Add({"01 03 00 00 00 02", false});
        history.Add({QStringLiteral("温度?\t\"x\"\n"), true});
        QString problem;
        QVERIFY2(history.Save(path, problem), qPrintable(problem));
        SendHistory loaded;
        QVERIFY2(loaded.Load(path, problem), qPrintable(problem));
        QCOMPARE(loaded.Entries(), history.Entries());
    }

    // What a damaged or hand-edited file may hold: entries that are not entries are skipped.
    void untrustedFile_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::newRow("not JSON") << QByteArray("\x01\xff{[") << QList<Entry>{};
        QTest::newRow("an object, not a list") << QByteArray(R"({"text":"x"})") << QList<Entry>{};
        QTest::newRow("bad entries skipped")
            << QByteArray(R"([1, {"text":"AT"}, {"text":"AT","base":"COM-2"},
                              {"text":"AT","base":"COM-10"}, {"text":"","base":"COM-16"},
                              {"text":"AT","base":"COM-10"}, {"text":7,"base":"COM-16"}])")
            << QList<Entry>{{"AT", true}};
    }
    void untrustedFile() {
        QFETCH(QByteArray, json);
        QFETCH(QList<Entry>, entries);
        QCOMPARE(SendHistory::FromJson(json).Entries(), entries);
    }

    // A missing file is an empty history; a FIFO or a link is refused at once, never waited on
    // or followed; a file larger than the bound is not read.
    void onlyARegularFile() {
        QTemporaryDir dir;
        SendHistory history;
        QString problem;
        QVERIFY(history.Load(dir.filePath("none.json"), problem));
        QVERIFY(problem.isEmpty());

        const QString fifo = dir.filePath("fifo.json");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!history.Load(fifo, problem));
        QCOMPARE(problem, QStringLiteral("not a regular file"));

        QFile real(dir.filePath("real.json"));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(R"([{"text":"AT","base":"COM-10"}])");
        real.close();
        const QString link = dir.filePath("link.json");
        QVERIFY(QFile::link(real.fileName(), link));
        QVERIFY(!history.Load(link, problem));
        QVERIFY(history.Entries().isEmpty());

        QFile large(dir.filePath("large.json"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(SendHistory::MaxFileBytes + 1));
        large.close();
        QVERIFY(!history.Load(large.fileName(), problem));
        QVERIFY(problem.startsWith("larger than"));
    }
};

QTEST_GUILESS_MAIN(TestSendHistory)
#include "tst_send_history.moc"
