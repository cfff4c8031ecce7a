// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/file_source.h"

#include <QtTest>

#include <sys/stat.h>

// A file sent as raw bytes: read whole in bounded pieces; what is not a regular file refused at
// once, never waited on.
class TestFileSource : public QObject {
    Q_OBJECT
private slots:
    void readsInPieces() {
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray content(10'000, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 7);
        file.write(content);
        file.flush();
        FileSource source;
        std::string problem;
        QVERIFY(source.Open(file.fileName().toStdString(), problem));
        QCOMPARE(source.Size(), 10'000u);
        QByteArray read;
        std::vector<std::uint8_t> piece;
        for (;;) {
            QVERIFY(source.Read(4096, piece, problem));
            QVERIFY(piece.size() <= 4096);
            if (piece.empty())
                break;
            read.append(reinterpret_cast<const char*>(piece.data()),
                        static_cast<qsizetype>(piece.size()));
        }
        QCOMPARE(read, content);
        QCOMPARE(source.Done(), 10'000u);
    }

    void refusesWhatIsNotAFile() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FileSource source;
        std::string problem;
        QVERIFY(!source.Open(fifo.toStdString(), problem)); // at once: nobody writes to it
        QCOMPARE(problem, std::string("not a regular file"));
        QVERIFY(!source.Open(dir.path().toStdString(), problem));
        QVERIFY(!source.Open(dir.filePath("missing").toStdString(), problem));
        QCOMPARE(problem, std::string(std::strerror(ENOENT)));
    }

    // A file cut shorter while it is sent ends where it now ends.
    void fileThatShrinks() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(QByteArray(8192, 'x'));
        file.flush();
        FileSource source;
        std::string problem;
        QVERIFY(source.Open(file.fileName().toStdString(), problem));
        std::vector<std::uint8_t> piece;
        QVERIFY(source.Read(1000, piece, problem));
        QVERIFY(file.resize(3000));
        std::uint64_t total = piece.size();
        while (source.Read(1000, piece, problem) && !piece.empty())
            total += piece.size();
        QCOMPARE(total, 3000u);
        QCOMPARE(source.Size(), 3000u);
    }
};

QTEST_APPLESS_MAIN(TestFileSource)
#include "tst_file_source.moc"
