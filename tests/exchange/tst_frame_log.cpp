// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/framing/frame_log.h"

#include <QtTest>

#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Hex(const char* text) {
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

DirectionFraming Chosen(const char* text) {
    const FramingParse parse = ParseFraming(text, {9600, 10});
    if (!parse.chosen)
        qFatal("%s", parse.error.c_str());
    return {*parse.chosen, std::nullopt};
}

// Appends a block at a time on the monotonic clock; the wall clock runs a fixed offset ahead.
constexpr std::int64_t WallOffsetUs = 1'700'000'000'000'000;
void Append(TrafficLog& log, TrafficDirection direction, std::int64_t timeUs,
            const std::vector<std::uint8_t>& bytes) {
    log.Append({direction, log.Size() + 1, timeUs + WallOffsetUs, timeUs, bytes});
}

// The frames of the log, a line each: direction, number, time, hexadecimal and Decoded text.
QStringList Rows(const FrameLog& frames) {
    QStringList rows;
    const TrafficLog& log = frames.Frames();
    for (std::size_t row = 0; row < log.Size(); ++row) {
        const TrafficLog::Row& r = log.At(row);
        rows << QStringLiteral("%1%2 @%3 %4 | %5")
                    .arg(r.direction == TrafficDirection::Received ? "RX" : "TX")
                    .arg(r.number)
                    .arg(r.monotonicUs)
                    .arg(QString::fromLatin1(
                        QByteArray(reinterpret_cast<const char*>(log.Bytes(row).data()),
                                   qsizetype(log.Bytes(row).size()))
                            .toHex()))
                    .arg(QString::fromStdString(frames.Decode(row).text));
    }
    return rows;
}

} // namespace

class TstFrameLog : public QObject {
    Q_OBJECT
private slots:
    void modbusExchangeGetsARowPerFrame_data();
    void modbusExchangeGetsARowPerFrame();
    void damagedSentenceIsBad();
    void recutAndClearFollowTheBlocks();
    void quietLineHandsOutTheHeldFrame();
    void marksFollowTheBudget();
};

// A master's requests and a slave's replies, the port's blocks splitting and joining them: every
// frame is a row of its own, at the time of the block that brought its first byte.
void TstFrameLog::modbusExchangeGetsARowPerFrame_data() {
    QTest::addColumn<int>("split");
    QTest::newRow("whole frames") << 100;
    QTest::newRow("blocks of 3") << 3;
    QTest::newRow("byte by byte") << 1;
}

void TstFrameLog::modbusExchangeGetsARowPerFrame() {
    QFETCH(int, split);
    const std::vector<std::uint8_t> request = Hex("010300000002c40b");
    const std::vector<std::uint8_t> reply = Hex("010304000a000b9bf7"); // CRC altered: bad
    const std::vector<std::uint8_t> goodReply = Hex("010304000a000b9bf6");
    TrafficLog blocks;
    FrameLog frames;
    frames.SetFraming(Chosen("modbus-rtu"), Chosen("modbus-rtu"), blocks);
    // Within a frame the pieces come 1 ms apart (less than the 4 ms gap at 9600 baud); frames
    // are 50 ms apart.
    std::int64_t time = 0;
    const auto send = [&](TrafficDirection direction, const std::vector<std::uint8_t>& frame) {
        for (std::size_t at = 0; at < frame.size(); at += std::size_t(split), time += 1000)
            Append(blocks, direction, time,
                   {frame.begin() + std::ptrdiff_t(at),
                    frame.begin() + std::ptrdiff_t(std::min(frame.size(), at + split))});
        time += 50'000;
        frames.Sync(blocks);
    };
    send(TrafficDirection::Sent, request);
    send(TrafficDirection::Received, goodReply);
    send(TrafficDirection::Sent, request);
    send(TrafficDirection::Received, reply);
    frames.Flush(time);

    const QStringList rows = Rows(frames);
    QCOMPARE(rows.size(), 4);
    QVERIFY2(rows[0].startsWith("TX1 @0 010300000002c40b | 01 Read holding registers 0000 ×2"),
             qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith("RX1 @") && rows[1].contains("CRC ok"), qPrintable(rows[1]));
    QVERIFY2(rows[2].startsWith("TX2 @"), qPrintable(rows[2]));
    QVERIFY2(rows[3].contains("CRC bad"), qPrintable(rows[3]));
    QCOMPARE(frames.Mark(1).verdict, Verdict::Ok);
    QCOMPARE(frames.Mark(3).verdict, Verdict::Bad);
    QCOMPARE(frames.Frames().At(3).wallUs - frames.Frames().At(3).monotonicUs, WallOffsetUs);
    // Each direction's gap runs from its own previous frame.
    QVERIFY(!frames.Mark(0).gapUs && !frames.Mark(1).gapUs);
    QVERIFY(frames.Mark(2).gapUs && *frames.Mark(2).gapUs > 50'000);
}

void TstFrameLog::damagedSentenceIsBad() {
    TrafficLog blocks;
    FrameLog frames;
    frames.SetFraming(Chosen("nmea"), Chosen("blocks"), blocks);
    const std::string_view stream = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n"
                                    "$GPGLL,4916.45,N,12311.12,W,225445,A*31\r\n"
                                    "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
    for (std::size_t at = 0; at < stream.size(); at += 7)
        Append(blocks, TrafficDirection::Received, std::int64_t(at),
               {stream.begin() + std::ptrdiff_t(at),
                stream.begin() + std::ptrdiff_t(std::min(stream.size(), at + 7))});
    Append(blocks, TrafficDirection::Sent, 500, Hex("0102"));
    frames.Sync(blocks);
    const TrafficLog& log = frames.Frames();
    QCOMPARE(log.Size(), std::size_t(4));
    QCOMPARE(frames.Mark(0).verdict, Verdict::Ok);
    QCOMPARE(frames.Mark(1).verdict, Verdict::Bad);
    QCOMPARE(frames.Mark(2).verdict, Verdict::Ok);
    // The sent block stays a block.
    QCOMPARE(log.At(3).direction, TrafficDirection::Sent);
    QCOMPARE(log.At(3).length, 2u);
}

// A new framing cuts what the log of blocks holds again; the log cleared clears the frames.
void TstFrameLog::recutAndClearFollowTheBlocks() {
    TrafficLog blocks;
    FrameLog frames;
    for (int i = 0; i < 6; ++i)
        Append(blocks, TrafficDirection::Received, i * 10, Hex("41420a"));
    frames.SetFraming(Chosen("end:0A"), Chosen("blocks"), blocks);
    QCOMPARE(frames.Frames().Size(), std::size_t(6));
    frames.SetFraming(Chosen("fixed:9"), Chosen("blocks"), blocks);
    QCOMPARE(frames.Frames().Size(), std::size_t(2));
    QVERIFY(frames.Cutting());
    QCOMPARE(frames.FramingOf(TrafficDirection::Received).framing.kind, FramingKind::FixedLength);

    blocks.Clear();
    Append(blocks, TrafficDirection::Received, 100, Hex("01"));
    frames.Sync(blocks);
    QCOMPARE(frames.Frames().Size(), std::size_t(0)); // the framer's held bytes went too
    frames.Finish();
    QCOMPARE(frames.Frames().Size(), std::size_t(1));
    QCOMPARE(frames.Mark(0).verdict, Verdict::Bad); // incomplete
    QCOMPARE(frames.Frames().At(0).number, 1u);
}

void TstFrameLog::quietLineHandsOutTheHeldFrame() {
    TrafficLog blocks;
    FrameLog frames;
    frames.SetFraming(Chosen("gap:2000"), Chosen("blocks"), blocks);
    Append(blocks, TrafficDirection::Received, 1000, Hex("0102"));
    Append(blocks, TrafficDirection::Received, 1500, Hex("03"));
    frames.Sync(blocks);
    frames.Flush(3000);
    QCOMPARE(frames.Frames().Size(), std::size_t(0));
    frames.Flush(3500);
    QCOMPARE(frames.Frames().Size(), std::size_t(1));
    QCOMPARE(frames.Frames().At(0).length, 3u);
}

// A frames log at its budget drops its oldest rows, and their marks go with them.
void TstFrameLog::marksFollowTheBudget() {
    TrafficLog blocks;
    FrameLog frames(64 * 1024);
    frames.SetFraming(Chosen("nmea"), Chosen("blocks"), blocks);
    const std::string_view good = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
    const std::string_view bad = "$GPGLL,4916.45,N,12311.12,W,225444,A*32\r\n";
    for (int i = 0; i < 5000; ++i) {
        const std::string_view sentence = i % 3 == 0 ? bad : good;
        Append(blocks, TrafficDirection::Received, i, {sentence.begin(), sentence.end()});
    }
    frames.Sync(blocks);
    const TrafficLog& log = frames.Frames();
    QVERIFY(log.Dropped() > 0);
    for (std::size_t row = 0; row < log.Size(); ++row) {
        const bool damaged = (log.At(row).number - 1) % 3 == 0;
        QCOMPARE(frames.Mark(row).verdict, damaged ? Verdict::Bad : Verdict::Ok);
    }
}

QTEST_GUILESS_MAIN(TstFrameLog)
#include "tst_frame_log.moc"
