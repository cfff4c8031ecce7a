// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/receive_filter.h"

#include <QtTest>

#include <memory>

using serial_detail::ReceiveFilter;
using serial_detail::ReceiveOptions;

Q_DECLARE_METATYPE(ReceiveOptions)

namespace {

// The stream fed to a fresh filter in chunks that end at the cut positions, each chunk in a
// buffer of its own exactly as large as the filter may need (AddressSanitizer sees a byte
// written beyond it), as the read thread hands it over.
QByteArray FilterInChunks(const ReceiveOptions& options, const QByteArray& stream,
                          const QList<qsizetype>& cuts) {
    ReceiveFilter filter;
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : stream.size();
        const std::size_t length = std::size_t(to - from);
        const std::size_t room = length + filter.Growth(options);
        auto buffer = std::make_unique<std::uint8_t[]>(room);
        std::memcpy(buffer.get(), stream.constData() + from, length);
        const std::size_t kept = filter.Apply(options, buffer.get(), length);
        if (kept > room)
            qFatal("the filter returned more than it had room for");
        out.append(reinterpret_cast<const char*>(buffer.get()), qsizetype(kept));
        from = to;
    }
    return out;
}

} // namespace

// The bytes the driver leaves undone, dropped or replaced, whatever the read boundaries.
class TstReceiveFilter : public QObject {
    Q_OBJECT
private slots:
    // Every stream is cut at every one and every two places: the result never changes.
    void sameResultWhateverTheChunks_data() {
        QTest::addColumn<ReceiveOptions>("options");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("expected");
        const ReceiveOptions marked{false, true, '?'};
        const ReceiveOptions markedNoZeros{true, true, 0};
        QTest::newRow("lone 0xFF before a plain byte")
            << marked << QByteArray("ab\xFF" "cd") << QByteArray("ab\xFF" "cd");
        QTest::newRow("lone 0xFF at the end of every chunk")
            << marked << QByteArray("\xFF" "A\xFF" "B\xFF" "C") << QByteArray("\xFF" "A\xFF" "B\xFF" "C");
        QTest::newRow("escaped 0xFF") << marked << QByteArray("\xFF\xFF" "x") << QByteArray("\xFF" "x");
        QTest::newRow("bad byte replaced")
            << marked << QByteArray("a\xFF\x00" "bc", 5) << QByteArray("a?c");
        QTest::newRow("break as a 0 byte")
            << marked << QByteArray("a\xFF\x00\x00" "b", 5) << QByteArray("a\x00" "b", 3);
        QTest::newRow("break and zeros dropped")
            << markedNoZeros << QByteArray("\x00" "a\xFF\x00\x00\xFF\x00" "c\xFF" "d", 10)
            << QByteArray("a\xFF" "d");
        QTest::newRow("zeros dropped, no marking")
            << ReceiveOptions{true, false, 0} << QByteArray("\x00" "a\xFF\x00" "b", 5)
            << QByteArray("a\xFF" "b");
        QTest::newRow("a mark cut short at the end is held")
            << marked << QByteArray("ab\xFF\x00", 4) << QByteArray("ab");
    }
    void sameResultWhateverTheChunks() {
        QFETCH(ReceiveOptions, options);
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, expected);
        QCOMPARE(FilterInChunks(options, stream, {}), expected);
        for (qsizetype a = 0; a <= stream.size(); ++a) {
            QCOMPARE(FilterInChunks(options, stream, {a}), expected);
            for (qsizetype b = a; b <= stream.size(); ++b)
                QCOMPARE(FilterInChunks(options, stream, {a, b}), expected);
        }
    }

    // A chunk that ended in a lone 0xFF asks for one byte of room, and only then.
    void growthOnlyAfterALoneMark() {
        const ReceiveOptions marked{false, true, 0};
        ReceiveFilter filter;
        std::uint8_t bytes[4] = {'a', 0xFF};
        QCOMPARE(filter.Growth(marked), std::size_t(0));
        QCOMPARE(filter.Apply(marked, bytes, 2), std::size_t(1));
        QCOMPARE(filter.Growth(marked), std::size_t(1));
        QCOMPARE(filter.Growth(ReceiveOptions{}), std::size_t(0));
        bytes[0] = 'b';
        QCOMPARE(filter.Apply(marked, bytes, 1), std::size_t(2));
        QCOMPARE(bytes[0], std::uint8_t(0xFF));
        QCOMPARE(bytes[1], std::uint8_t('b'));
        QCOMPARE(filter.Growth(marked), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TstReceiveFilter)
#include "tst_receive_filter.moc"
