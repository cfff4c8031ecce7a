// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer_pattern.h"
#include "exchange/answer_template.h"

#include "tests/support/byte_vectors.h"
#include "tests/support/stream_cuts.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

// Parses a pattern that a test row expects to be valid. A parse failure stops the whole test run
// through qFatal, printing the pattern and the parser's message, instead of failing only that row.
AnswerPattern Pattern(const QString& text) {
    PatternParse parse = ParseAnswerPattern(text.toStdString());
    if (!parse.pattern)
        qFatal("pattern %s: %s", qPrintable(text), parse.problem.Message().c_str());
    return *parse.pattern;
}

// The matches of a stream cut into blocks at the given offsets, each as its end in the whole
// stream and its bytes in hexadecimal.
QStringList StreamMatches(const AnswerPattern& pattern, const QByteArray& stream,
                          const QList<qsizetype>& cuts) {
    // One matcher is fed every block in turn. Whatever it keeps between Feed calls is what lets a
    // match span a cut and still be reported once.
    PatternStreamMatcher matcher(pattern);
    QStringList found;
    qsizetype begin = 0;
    QList<qsizetype> ends = cuts;
    // The stream's size is added as the last end, so the bytes after the final cut form the last
    // block. With no cuts the whole stream is one block. For example, a size of 5 with cuts {2}
    // gives blocks [0,2) and [2,5).
    ends.append(stream.size());
    for (const qsizetype end : ends) {
        // If a cut equals the previous end, mid yields an empty block, and it is still fed.
        const std::vector<std::uint8_t> block = Bytes(stream.mid(begin, end - begin));
        for (const PatternStreamMatcher::Match& match : matcher.Feed(block))
            found << QStringLiteral("%1:%2")
                         .arg(begin + static_cast<qsizetype>(match.end))
                         .arg(QString::fromLatin1(Hex(match.bytes)));
        // Each block starts where the last one ended, so the cuts must ascend for the blocks to
        // cover the stream in order.
        begin = end;
    }
    return found;
}

} // namespace

// Qt data-driven tests: each _data slot adds rows, and the slot of the same name then runs once
// per row, fetching the columns by name and type.
class TestAnswerRules : public QObject {
    Q_OBJECT
private slots:
    // Whole frames against patterns: the frame matches from its first byte to its last.
    void frames_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("matches");
        QTest::newRow("Modbus read")
            << "01 03 ?? ?? ?? ?? ?? ??" << QByteArray("010300000002c40b") << true;
        QTest::newRow("another function")
            << "01 03 ?? ?? ?? ?? ?? ??" << QByteArray("010400000002c40b") << false;
        // Matches takes the whole frame, so a missing byte fails, and so does a trailing extra
        // byte.
        QTest::newRow("a byte short") << "01 03 ?? ??" << QByteArray("010300") << false;
        QTest::newRow("a byte long") << "01 03 ?? ??" << QByteArray("0103000000") << false;
        // Pairs may be written without blanks between them, and hexadecimal digits may be in
        // either case.
        QTest::newRow("pairs together, either case")
            << "0a0B????" << QByteArray("0a0bffff") << true;
        // A bare * may take no bytes, as here where 0D follows 01 directly.
        QTest::newRow("empty run") << "01 * 0D 0A" << QByteArray("010d0a") << true;
        QTest::newRow("run") << "01 * 0D 0A" << QByteArray("01aabb0d0a") << true;
        // *2 lets a run take at most two bytes: two bytes pass, three fail.
        QTest::newRow("run within its bound") << "01 *2 FF" << QByteArray("01aabbff") << true;
        QTest::newRow("run past its bound") << "01 *2 FF" << QByteArray("01aabbccff") << false;
        // Matching must allow a run to take bytes that also fit the item after it, because here
        // several 42 bytes compete for the last 42.
        QTest::newRow("run taking what comes later too")
            << "41 * 42 * 42" << QByteArray("4142424242") << true;
        // No split fits. If the first run takes nothing, the second 41 matches and the second run
        // takes 00, but 41 then meets the 42. If the first run takes 41, 00 meets the second 41.
        QTest::newRow("two runs, the second too short")
            << "41 *1 41 *1 42" << QByteArray("414100410042") << false;
        QTest::newRow("text") << "\"AT\\r\\n\"" << QByteArray("41540d0a") << true;
        QTest::newRow("text then a run") << "\"OK\" *" << QByteArray("4f4b4159") << true;
        // Five escapes, \x with two digits, \", \\, \t and \0, give one byte each, so five bytes
        // in all.
        QTest::newRow("escapes") << "\"\\x01\\\"\\\\\\t\\0\"" << QByteArray("01225c0900") << true;
        // A character outside ASCII stands for its UTF-8 bytes, here two bytes for one character.
        QTest::newRow("text as UTF-8") << "\"é\"" << QByteArray("c3a9") << true;
        QTest::newRow("empty frame") << "*1 ??" << QByteArray() << false;
        const QByteArray longest = QByteArray(MaxPatternBytes, 'a').toHex();
        QTest::newRow("the longest pattern") << "*4095 ??" << longest << true;
        QTest::newRow("one byte longer than the longest")
            << "*4095 ??" << QByteArray(longest + "61") << false;
    }
    void frames() {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, frame);
        QFETCH(bool, matches);
        // Frames are written as hexadecimal text and decoded to raw bytes before matching.
        const std::vector<std::uint8_t> bytes = Bytes(QByteArray::fromHex(frame));
        const AnswerPattern compiled = Pattern(pattern);
        QCOMPARE(compiled.Matches(bytes), matches);
        // The stream finds a whole frame that matches as one match ending at its end.
        if (matches) {
            PatternStreamMatcher matcher(compiled);
            const auto found = matcher.Feed(bytes);
            QVERIFY(!found.empty());
        }
    }

    void badPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        // Positions count from 1. A pattern of blanks alone is reported at character 1.
        QTest::newRow("empty") << "  "
                               << "at character 1: the pattern is empty";
        QTest::newRow("not a digit") << "01 0G"
                                     << "at character 4: \"0G\" is not a hexadecimal pair";
        QTest::newRow("half a pair") << "01 0"
                                     << "at character 4: \"0\" is half a hexadecimal pair";
        // A blank ends a pair, so "0" and "1" are two halves, and the error names the first one.
        QTest::newRow("half a pair before a blank")
            << "01 0 1"
            << "at character 4: \"0\" is half a hexadecimal pair";
        QTest::newRow("one question mark")
            << "01 ?"
            << "at character 4: \"?\" begins no item: write hexadecimal pairs, ??, * "
               "or text in quotes";
        QTest::newRow("runs only") << "* *3"
                                   << "at character 1: the pattern needs a byte or ?? besides "
                                      "its runs";
        // A bad bound is reported at its first digit: character 2 here, and character 5 in "01
        // *40960", where * is character 4.
        QTest::newRow("run of none") << "*0 01"
                                     << "at character 2: a run's bound must be 1 to 4096";
        QTest::newRow("run too long") << "01 *40960"
                                      << "at character 5: a run's bound must be 1 to 4096";
        // The total 1 + 4096 exceeds the limit, so this is reported at the run that pushes past
        // it, character 4.
        QTest::newRow("longer than the longest")
            << "01 *4096"
            << "at character 4: the pattern matches more than 4096 bytes";
        QTest::newRow("open text") << "01 \"abc"
                                   << "at character 4: the text has no closing quote";
        // A backslash just before the end escapes nothing that could close the text. The error
        // points at the opening quote, as in "open text", where the quote is character 4.
        QTest::newRow("open text after an escape")
            << "\"abc\\"
            << "at character 1: the text has no closing quote";
        QTest::newRow("unknown escape") << "\"a\\q\""
                                        << "at character 3: unknown escape \"\\q\"";
        QTest::newRow("short \\x") << "\"\\x4\""
                                   << "at character 2: \\x needs two hexadecimal digits";
        QTest::newRow("empty text") << "01 \"\""
                                    << "at character 4: the text in quotes is empty";
        // é is one character though it is two UTF-8 bytes. The characters are quote 1, é 2, quote
        // 3, blank 4 and 0 at 5, so the error is at 5.
        QTest::newRow("positions count characters")
            << "\"é\" 0G"
            << "at character 5: \"0G\" is not a hexadecimal pair";
        QTest::newRow("a character, whole")
            << "01 é"
            << "at character 4: \"é\" begins no item: write hexadecimal pairs, ??, * "
               "or text in quotes";
    }
    void badPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        const PatternParse parse = ParseAnswerPattern(pattern.toStdString());
        QVERIFY(!parse.pattern);
        // The whole message is compared, position included.
        QCOMPARE(QString::fromStdString(parse.problem.Message()), message);
    }

    // A stream gives the same matches however reads cut it: whole, cut once at every offset,
    // and byte by byte.
    void stream_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("matches");
        // The leading ff is skipped. The first request covers bytes 1 to 8 and ends at 9, and the
        // second covers 9 to 16 and ends at 17.
        QTest::newRow("Modbus requests behind noise")
            << "01 03 ?? ?? ?? ?? ?? ??" << QByteArray("ff010300000002c40b0103006b00037417")
            << QStringList{"9:010300000002c40b", "17:0103006b00037417"};
        // Streams are written in hexadecimal, hence toHex. The last match is an empty line, where
        // the run takes nothing and leaves only the two line-end bytes.
        QTest::newRow("lines") << "* \"\\r\\n\"" << QByteArray("AT\r\nATI\r\n\r\n").toHex()
                               << QStringList{"4:41540d0a", "9:4154490d0a", "11:0d0a"};
        // Matched bytes are not reused, so 02 03 is never reported, and the lone 05 left at the
        // end gives nothing.
        QTest::newRow("matches do not overlap")
            << "?? ??" << QByteArray("0102030405") << QStringList{"2:0102", "4:0304"};
        // One match is reported from the first 41, not a shorter one starting at a later 41.
        QTest::newRow("the longest match ending there")
            << "41 * 42" << QByteArray("41414142") << QStringList{"4:41414142"};
        // "41 *3 42" spans at most five bytes. With three zeros the 41 is in reach, and with four
        // it lies six bytes back and nothing is found.
        QTest::newRow("within the look-back")
            << "41 *3 42" << QByteArray("4100000042") << QStringList{"5:4100000042"};
        QTest::newRow("beyond the look-back")
            << "41 *3 42" << QByteArray("410000000042") << QStringList{};
        // After 41 41 meets a third 41 instead of 42, matching starts again inside the failed
        // attempt. The match 41 41 42 starting at offset 2 ends at 5.
        QTest::newRow("a start again inside a failed one")
            << "41 41 42" << QByteArray("4141414142") << QStringList{"5:414142"};
        // '<' sits at offset 100 and '>' at 4195, so the 4096-byte match of 1 + 4094 + 1 bytes
        // runs from 100 to 4195 and ends at 4196.
        QByteArray longStream = QByteArray(5000, 'x');
        longStream.replace(100, 1, "<");
        longStream.replace(4195, 1, ">");
        QTest::newRow("the longest pattern across many blocks")
            << "\"<\" *4094 \">\"" << longStream.toHex()
            << QStringList{QStringLiteral("4196:") +
                           QString::fromLatin1(longStream.mid(100, 4096).toHex())};
    }
    void stream() {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, matches);
        const QByteArray bytes = QByteArray::fromHex(stream);
        const AnswerPattern compiled = Pattern(pattern);
        // Every cut list from StreamCuts must yield exactly the same list of matches, offsets
        // included.
        for (const QList<qsizetype>& cuts : StreamCuts(bytes.size()))
            QCOMPARE(StreamMatches(compiled, bytes, cuts), matches);
    }

    // Answers built from the frame that matched.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray request("010300000002c40b");
        QTest::newRow("Modbus reply with its CRC")
            << "$0 03 04 000A 000B [CRC-16/MODBUS]" << request << QByteArray("010304000a000b9bf6");
        QTest::newRow("Modbus exception")
            << "$0 83 02 [CRC-16/MODBUS]" << request << QByteArray("018302c0f1");
        // $1..3 is inclusive: it copies bytes 1, 2 and 3 of the request, 03 00 00, between AA and
        // BB.
        QTest::newRow("copied range") << "AA $1..3 BB" << request << QByteArray("aa030000bb");
        // $1|80 ORs 80 into byte 1, so 04 becomes 84, whatever the function was.
        QTest::newRow("Modbus exception of any function")
            << "$0 $1|80 01 [CRC-16/MODBUS]" << QByteArray("010400000002")
            << QByteArray("01840182c0");
        // The OR applies to each byte of the range: 01|0F and 03|0F both give 0f.
        QTest::newRow("bits set in a range") << "$0..1|0F" << request << QByteArray("0f0f");
        QTest::newRow("last byte") << "$7" << request << QByteArray("0b");
        QTest::newRow("echo") << "$*" << QByteArray("414243") << QByteArray("414243");
        QTest::newRow("text") << "\"OK\\r\\n\"" << QByteArray("00") << QByteArray("4f4b0d0a");
        // A checksum covers the bytes before it in the answer. These two rows show that the byte
        // order of a 16-bit result depends on the checksum chosen, and that checksum names are
        // matched in either case.
        QTest::newRow("high byte first") << "\"123456789\"[CRC-16/CCITT-FALSE]" << QByteArray("00")
                                         << QByteArray("31323334353637383929b1");
        QTest::newRow("catalogue CRC, reflected: low byte first")
            << "\"123456789\" [crc-16/kermit]" << QByteArray("00")
            << QByteArray("3132333435363738398921");
        QTest::newRow("CRC-32") << "\"123456789\" [CRC-32]" << QByteArray("00")
                                << QByteArray("3132333435363738392639f4cb");
        QTest::newRow("CRC-64") << "\"123456789\" [CRC-64/XZ]" << QByteArray("00")
                                << QByteArray("313233343536373839fa3919dfbbc95d99");
        // $0 gives 0f, its 8-bit sum is 0f, and the XOR of 0f 0f is 00. This shows each checksum
        // also covers the checksums written before it.
        QTest::newRow("a sum over everything before it")
            << "$0 [8-bit sum] [XOR]" << QByteArray("0f") << QByteArray("0f0f00");
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, bytes);
        const TemplateParse parse = ParseAnswerTemplate(answer.toStdString());
        QVERIFY2(parse.answer, parse.problem.Message().c_str());
        const AnswerBuild build = parse.answer->Build(Bytes(QByteArray::fromHex(frame)));
        // An empty problem means the build succeeded.
        QCOMPARE(QString::fromStdString(build.problem), QString());
        QCOMPARE(Hex(build.bytes), bytes);
    }

    // Faults of the text, and copies of bytes the frame does not have.
    void badAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        // Positions count from 0, so a six-byte frame has bytes 0 to 5 and $6 is out of range.
        // Build-time faults carry no character position.
        QTest::newRow("past the end") << "01 $6" << QByteArray("010203040506")
                                      << "the answer copies byte 6, but the frame has 6 bytes";
        QTest::newRow("range past the end")
            << "$2..9" << QByteArray("01")
            << "the answer copies bytes 2 to 9, but the frame has 1 byte";
        // A missing position is reported where it should have started, character 2.
        QTest::newRow("no position")
            << "$" << QByteArray() << "at character 2: the byte's position is missing";
        QTest::newRow("bits without their pair")
            << "$1|" << QByteArray() << "at character 4: a hexadecimal pair must follow \"|\"";
        // The fault is reported at the range's end, the "1" at character 5.
        QTest::newRow("range backwards")
            << "$3..1" << QByteArray() << "at character 5: the range ends before it begins";
        QTest::newRow("position too high") << "$65536" << QByteArray()
                                           << "at character 2: the byte's position must be 0 to "
                                              "65535";
        // An unknown name is reported at its first character, after the "[". An unclosed name is
        // reported at the "[" itself.
        QTest::newRow("unknown checksum")
            << "01 [CRC-99]" << QByteArray() << "at character 5: unknown checksum \"CRC-99\"";
        QTest::newRow("open checksum") << "01 [CRC-16/MODBUS" << QByteArray()
                                       << "at character 4: the checksum's name has no closing "
                                          "\"]\"";
        QTest::newRow("empty") << "" << QByteArray() << "at character 1: the answer is empty";
        QTest::newRow("no item") << "01 %" << QByteArray()
                                 << "at character 4: \"%\" begins no item: write hexadecimal "
                                    "pairs, text in quotes, $N, $N..M, $N|HH, $* or "
                                    "[checksum]";
    }
    void badAnswers() {
        QFETCH(QString, answer);
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        const TemplateParse parse = ParseAnswerTemplate(answer.toStdString());
        // Faults of the text come back from the parser. Otherwise the template parsed, and the
        // fault must come from Build, which must then give no bytes.
        if (!parse.answer) {
            QCOMPARE(QString::fromStdString(parse.problem.Message()), message);
            return;
        }
        const AnswerBuild build = parse.answer->Build(Bytes(QByteArray::fromHex(frame)));
        QCOMPARE(QString::fromStdString(build.problem), message);
        QVERIFY(build.bytes.empty());
    }
};

// QTEST_APPLESS_MAIN writes a main that runs the tests without an application object. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestAnswerRules)
#include "tst_answer_rules.moc"
