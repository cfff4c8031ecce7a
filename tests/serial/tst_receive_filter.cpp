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
        const auto hex = [](const char* pairs) { return QByteArray::fromHex(pairs); };
        QTest::newRow("lone 0xFF before a plain byte")
            << marked << hex("6162ff6364") << hex("6162ff6364");
        QTest::newRow("lone 0xFF at the end of every chunk")
            << marked << hex("ff41ff42ff43") << hex("ff41ff42ff43");
        QTest::newRow("escaped 0xFF") << marked << hex("ffff78") << hex("ff78");
        QTest::newRow("bad byte replaced") << marked << hex("61ff006263") << hex("613f63");
        QTest::newRow("break as a 0 byte") << marked << hex("61ff000062") << hex("610062");
        QTest::newRow("break and zeros dropped")
            << markedNoZeros << hex("0061ff0000ff0063ff64") << hex("61ff64");
        QTest::newRow("zeros dropped, no marking")
            << ReceiveOptions{true, false, 0} << hex("0061ff0062") << hex("61ff62");
        QTest::newRow("a mark cut short at the end is held")
            << marked << hex("6162ff00") << hex("6162");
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
