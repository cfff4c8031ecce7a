// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer/answer_rules.h"
#include "exchange/answer/answer_rules_file.h"

#include "tests/support/byte_vectors.h"
#include "tests/support/stream_cuts.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

// A rules file's text from its rules' lines, with the header.
std::string FileText(const QString& body) {
    return std::string(AnswerRulesFileHeader) + "\n" + body.toStdString();
}

AnswerRules RulesOf(const QString& body) {
    // Every fixture is meant to parse. A parse problem aborts the whole run with qFatal instead of
    // failing one row.
    RulesFileParse parse = ParseAnswerRulesFile(FileText(body));
    if (parse.problem)
        qFatal("rules: %s", parse.problem->Message().c_str());
    return AnswerRules(std::move(parse.rules));
}

// A hit as "rule:matched>answer": the answer's bytes, "!" and why it cannot be built, or "-"
// when the rule sends none.
QString Described(const AnswerHit& hit) {
    // For example, "0:4142>02" means rule 0 matched bytes 41 42 and answers 02.
    QString answer = QStringLiteral("-");
    if (hit.answer)
        answer = hit.answer->problem.empty() ? QString::fromLatin1(Hex(hit.answer->bytes))
                                             : "!" + QString::fromStdString(hit.answer->problem);
    return QStringLiteral("%1:%2>%3")
        .arg(hit.rule)
        .arg(QString::fromLatin1(Hex(hit.matched)), answer);
}

// The hits of a stream cut into blocks at the given offsets, each as its end in the whole
// stream and its description.
QStringList StreamHits(AnswerRules& rules, const QByteArray& stream, const QList<qsizetype>& cuts) {
    // Both resets run before each cut pattern. Matching starts afresh, and once-rules spent by an
    // earlier pattern may fire again, as countsAndOnce shows after ResetCounts.
    rules.ResetStream();
    rules.ResetCounts();
    QStringList found;
    qsizetype begin = 0;
    QList<qsizetype> ends = cuts;
    // The stream's size is added as the last end, so the final block runs to the end of the
    // stream.
    ends.append(stream.size());
    for (const qsizetype end : ends) {
        for (const AnswerHit& hit : rules.AnswerStream(Bytes(stream.mid(begin, end - begin))))
            found << QStringLiteral("%1@%2").arg(Described(hit)).arg(begin + qsizetype(hit.end));
        begin = end;
    }
    return found;
}

// These are three rules for 8-byte frames to slave 01, and the first match wins, so the order
// matters. A good read of registers 0 and 1 is answered, any frame with a wrong CRC is only
// marked, and any other function gets $0, then $1 with 80 set, then 01 and a CRC. For example, 01
// 04 gives 01 84 01 82 c0.
const QString ModbusRules = QStringLiteral("rule read registers 0 and 1\n"
                                           "    match 01 03 00 00 00 02 ?? ??\n"
                                           "    checksum right CRC-16/MODBUS\n"
                                           "    answer $0 03 04 12 34 56 78 [CRC-16/MODBUS]\n"
                                           "rule a bad CRC\n"
                                           "    match 01 ?? ?? ?? ?? ?? ?? ??\n"
                                           "    checksum wrong crc-16/modbus\n"
                                           "    mark\n"
                                           "rule any other function\n"
                                           "    match 01 ?? ?? ?? ?? ?? ?? ??\n"
                                           "    checksum either CRC-16/MODBUS\n"
                                           "    answer $0 $1|80 01 [CRC-16/MODBUS]\n");

} // namespace

class TestAnswerRuleSet : public QObject {
    Q_OBJECT
private slots:
    // Frames against a set: the first enabled rule that matches answers.
    void frames_data() {
        QTest::addColumn<QString>("rules");
        // Frames are written as hex text and decoded in frames(). An empty hit means no rule
        // matches.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("hit");
        QTest::addColumn<int>("checksum"); // -1 none named, 0 wrong, 1 right
        QTest::newRow("Modbus read, right CRC") << ModbusRules << QByteArray("010300000002c40b")
                                                << "0:010300000002c40b>010304123456788107" << 1;
        QTest::newRow("Modbus read, wrong CRC: the rule for wrong ones")
            << ModbusRules << QByteArray("010300000002c40c") << "1:010300000002c40c>-" << 0;
        QTest::newRow("another function: its exception")
            << ModbusRules << QByteArray("01040000000271cb") << "2:01040000000271cb>01840182c0"
            << 1;
        // Every pattern begins with 01, so a frame to slave 02 matches none of them.
        QTest::newRow("another slave") << ModbusRules << QByteArray("02030000000ac5fe") << "" << -1;
        // Seven bytes cannot match the 8-byte patterns.
        QTest::newRow("a byte short") << ModbusRules << QByteArray("010300000002c4") << "" << -1;
        QTest::newRow("first in order")
            << "rule\nmatch 41 ??\nanswer \"first\"\nrule\nmatch 41 42\nanswer \"second\"\n"
            << QByteArray("4142") << "0:4142>6669727374" << -1;
        QTest::newRow("a disabled rule is passed over")
            << "rule\nmatch 41 ??\nanswer 01\ndisabled\nrule\nmatch 41 42\nanswer 02\n"
            << QByteArray("4142") << "1:4142>02" << -1;
        // The frame is the hex of "GET abc". $4..6 copies bytes 4 to 6, "abc", and $* copies the
        // whole frame, so the answer is "OK abcGET abc\n".
        QTest::newRow("copies received bytes")
            << "rule\nmatch \"GET \" *\nanswer \"OK \" $4..6 $* \"\\n\"\n"
            << QByteArray("GET abc").toHex()
            << "0:47455420616263>4f4b2061626347455420616263"
               "0a"
            << -1;
        // A rule whose answer cannot be built still reports its hit, with the reason after "!".
        QTest::newRow("copies a byte the frame lacks")
            << "rule\nmatch 41 *\nanswer $3\n"
            << QByteArray("4142") << "0:4142>!the answer copies byte 3, but the frame has 2 bytes"
            << -1;
        // A 4-byte frame holds nothing but a CRC-32, and the expectation shows that such a frame
        // counts as carrying a wrong checksum.
        QTest::newRow("a frame no longer than its checksum carries a wrong one")
            << "rule\nmatch ?? *\nchecksum wrong CRC-32\n"
            << QByteArray("01020304") << "0:01020304>-" << 0;
        QTest::newRow("8-bit sum, right")
            << "rule\nmatch ?? ?? ??\nchecksum right 8-bit sum\nanswer 06\n"
            << QByteArray("010203") << "0:010203>06" << 1;
    }
    void frames() {
        QFETCH(QString, rules);
        QFETCH(QByteArray, frame);
        QFETCH(QString, hit);
        QFETCH(int, checksum);
        AnswerRules set = RulesOf(rules);
        const std::vector<std::uint8_t> bytes = Bytes(QByteArray::fromHex(frame));
        // Try and AnswerFrame must agree on the hit. Try counts nothing, so Hits reads 1 after the
        // single AnswerFrame.
        const std::optional<AnswerHit> tried = set.Try(bytes);
        const std::optional<AnswerHit> found = set.AnswerFrame(bytes);
        QCOMPARE(found ? Described(*found) : QString(), hit);
        QCOMPARE(tried ? Described(*tried) : QString(), hit);
        if (found) {
            // A hit on a frame ends at the frame's last byte.
            QCOMPARE(found->end, bytes.size());
            QCOMPARE(found->checksumRight ? int(*found->checksumRight) : -1, checksum);
            QCOMPARE(set.Hits(found->rule), 1u);
        }
    }

    // Counts, once rules, the actions and delay a hit carries, and Try counting nothing.
    void countsAndOnce() {
        // Rule 0 carries a delay and every action, and it fires once. Rule 1 takes the same byte
        // afterwards.
        AnswerRules set = RulesOf("rule first\nmatch 41\nanswer 01\ndelay 250 ms\nonce\nmark\n"
                                  "stop-capture\n"
                                  "rule then\nmatch 41\nanswer 02\n");
        const std::vector<std::uint8_t> a{0x41};
        for (int i = 0; i < 3; ++i)
            QVERIFY(set.Try(a));
        QCOMPARE(set.Hits(0), 0u);
        const std::optional<AnswerHit> first = set.AnswerFrame(a);
        QVERIFY(first);
        QCOMPARE(first->rule, 0u);
        QCOMPARE(first->delayMs, 250);
        // All three action flags are set, because the rule names mark, stop-capture and once.
        QCOMPARE(first->actions, (AnswerActions{true, true, true}));
        // The single counted hit spends rule 0, so Try now picks rule 1.
        QVERIFY(set.IsSpent(0));
        QCOMPARE(set.Try(a)->rule, 1u);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(set.AnswerFrame(a)->rule, 1u);
        QCOMPARE(set.AnswerStream(std::vector<std::uint8_t>{0x41, 0x41}).size(), 2u);
        QCOMPARE(set.Hits(0), 1u);
        // Four AnswerFrame calls and two stream hits make 6. Try added none.
        QCOMPARE(set.Hits(1), 6u);
        set.ResetCounts();
        QCOMPARE(set.Hits(1), 0u);
        QVERIFY(!set.IsSpent(0));
        // ResetCounts also lifts the spent state, so rule 0 takes the first byte again and spends
        // itself.
        QCOMPARE(set.AnswerStream(std::vector<std::uint8_t>{0x41, 0x41}).front().rule, 0u);
        set.SetEnabled(1, false);
        // Rule 0 is spent again and rule 1 is disabled, so no rule is left to answer.
        QVERIFY(!set.AnswerFrame(a));
        QVERIFY(!set.Rules()[1].Text().enabled);
    }

    // A stream gives the same hits however reads cut it: whole, cut once at every offset, and
    // byte by byte.
    void stream_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("hits");
        // The noise byte ff is passed over, and the frames end at 1 + 8 = 9, then 17 and 25.
        QTest::newRow("Modbus requests behind noise, right and wrong CRC")
            << ModbusRules << QByteArray("ff010300000002c40b010300000002c40c01040000000271cb")
            << QStringList{"0:010300000002c40b>010304123456788107@9", "1:010300000002c40c>-@17",
                           "2:01040000000271cb>01840182c0@25"};
        // In the stream 41 00 43 42 41 00 00 42, rule 1 matches 00 43, ending at 3. Those bytes
        // are used up, so rule 0's longer match over 41 00 43 42 never fires, and rule 0 matches
        // next at 41 00 00 42, ending at 8.
        QTest::newRow("the match that ends first wins")
            << "rule\nmatch 41 ?? ?? 42\nrule\nmatch ?? 43\n"
            << QByteArray("4100434241000042") << QStringList{"1:0043>-@3", "0:41000042>-@8"};
        QTest::newRow("of those ending together, the first in order")
            << "rule\nmatch ?? 42\nrule\nmatch 41 42\n"
            << QByteArray("4142") << QStringList{"0:4142>-@2"};
        // 01 02 fails XOR because 01 is not 02, so rule 1 takes 01 02 03. Then 03 03 passes,
        // because the XOR of 03 is 03. The last 00 matches nothing.
        QTest::newRow("a checksum not met lets the next rule take the byte")
            << "rule\nmatch ?? ??\nchecksum right XOR\nrule\nmatch ?? ?? ??\n"
            << QByteArray("010203030300") << QStringList{"1:010203>-@3", "0:0303>-@5"};
        QTest::newRow("lines to a text device")
            << "rule\nmatch \"AT\" * \"\\r\"\nanswer \"OK\\r\\n\"\n"
               "rule\nmatch * \"\\r\"\nanswer \"ERROR\\r\\n\"\n"
            << QByteArray("AT+X\rfoo\rAT\r").toHex()
            << QStringList{"0:41542b580d>4f4b0d0a@5", "1:666f6f0d>4552524f520d0a@9",
                           "0:41540d>4f4b0d0a@12"};
        QTest::newRow("once: then the next rule")
            << "rule\nmatch 41\nonce\nrule\nmatch ?? \n"
            << QByteArray("414141") << QStringList{"0:41>-@1", "1:41>-@2", "1:41>-@3"};
        // With three bytes between 41 and 42 the pattern matches. With four, in the next row, it
        // does not.
        QTest::newRow("within the look-back")
            << "rule\nmatch 41 *3 42\nrule\nmatch 43\n"
            << QByteArray("4100000042") << QStringList{"0:4100000042>-@5"};
        QTest::newRow("beyond the look-back") << "rule\nmatch 41 *3 42\nrule\nmatch 43\n"
                                              << QByteArray("410000000042") << QStringList{};
        // The markers stand at offsets 100 and 4195, with 4094 x's between them, so the match
        // spans 4096 bytes, from 100 to 4195. $4095 is its last byte, the ">".
        QByteArray longStream = QByteArray(5000, 'x');
        longStream.replace(100, 1, "<");
        longStream.replace(4195, 1, ">");
        QTest::newRow("the longest look-back across many blocks")
            << "rule\nmatch \"<\" *4094 \">\"\nanswer $0 $4095\nrule\nmatch \"y\"\n"
            << longStream.toHex()
            << QStringList{"0:" + QString::fromLatin1(longStream.mid(100, 4096).toHex()) +
                           ">3c3e@4196"};
    }
    void stream() {
        QFETCH(QString, rules);
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, hits);
        const QByteArray bytes = QByteArray::fromHex(stream);
        AnswerRules set = RulesOf(rules);
        // The same set serves every cut pattern, because StreamHits resets it each time.
        for (const QList<qsizetype>& cuts : StreamCuts(bytes.size()))
            QCOMPARE(StreamHits(set, bytes, cuts), hits);
    }

    // A file read back from its written form has the same rules; a hand-written file is
    // written as the program writes it.
    void fileRoundTrip() {
        // The input has a BOM, a CRLF header with trailing blanks, tabs, comments and blank lines,
        // a delay without units, and actions in another order. A # inside quotes or after words on
        // a line, as in the name "read #1", stays part of the text.
        const std::string handWritten = "\xEF\xBB\xBFtessavane-answer-rules 1  \r\n"
                                        "# a comment\r\n"
                                        "\n"
                                        "rule   read #1  \r\n"
                                        "\tmatch\t01 03 ?? ?? ?? ?? ?? ??  \n"
                                        "   checksum either   8-bit sum\n"
                                        "answer \"#\"\n"
                                        "  # a comment inside a rule\n"
                                        "delay 60000\n"
                                        "disabled\nonce\nstop-capture\nmark\n"
                                        "rule\nmatch \"é\"\n";
        const RulesFileParse parse = ParseAnswerRulesFile(handWritten);
        QVERIFY2(!parse.problem, parse.problem ? parse.problem->Message().c_str() : "");
        const std::string written = FormatAnswerRulesFile(parse.rules);
        // The written form drops the BOM and trailing blanks, indents each line by four spaces,
        // adds "ms" to the delay, and puts a blank line before each rule. The actions come in a
        // fixed order: mark, stop-capture, once, disabled.
        QCOMPARE(QString::fromStdString(written),
                 QString::fromUtf8("tessavane-answer-rules 1\n"
                                   "\n"
                                   "rule read #1\n"
                                   "    match 01 03 ?? ?? ?? ?? ?? ??\n"
                                   "    checksum either 8-bit sum\n"
                                   "    answer \"#\"\n"
                                   "    delay 60000 ms\n"
                                   "    mark\n"
                                   "    stop-capture\n"
                                   "    once\n"
                                   "    disabled\n"
                                   "\n"
                                   "rule\n"
                                   "    match \"é\"\n"));
        // An empty body checks that a file with only the header also reads back the same.
        for (const QString& body : {ModbusRules, QString()}) {
            const RulesFileParse first = ParseAnswerRulesFile(FileText(body));
            QVERIFY(!first.problem);
            const RulesFileParse again = ParseAnswerRulesFile(FormatAnswerRulesFile(first.rules));
            QVERIFY(!again.problem);
            QCOMPARE(again.rules.size(), first.rules.size());
            for (std::size_t i = 0; i < first.rules.size(); ++i)
                QVERIFY(again.rules[i].Text() == first.rules[i].Text());
        }
    }

    // A bad file is refused whole, with the line and the character of its first fault.
    void badFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const QString header = QString::fromLatin1(AnswerRulesFileHeader.data()) + "\n";
        QTest::newRow("empty") << ""
                               << "line 1: the first line must be \"tessavane-answer-rules 1\"";
        QTest::newRow("another format")
            << "rule\n"
            << "line 1: the first line must be \"tessavane-answer-rules 1\"";
        QTest::newRow("a later version")
            << "tessavane-answer-rules 2\n"
            << "line 1: this program reads version 1 of the answer rules file, not \"2\"";
        QTest::newRow("a line before any rule")
            << header + "match 01\n"
            << "line 2, at character 1: \"match\" belongs to no rule: begin each rule with a line "
               "\"rule NAME\"";
        // A missing match line is reported at the rule's own line, with no character.
        QTest::newRow("no match line") << header + "rule one\n  answer 01\nrule two\n match 01\n"
                                       << "line 2: the rule has no \"match\" line";
        QTest::newRow("a bad pattern, at its character in the line")
            << header + "rule\n  match 01 0G\n"
            << "line 3, at character 12: \"0G\" is not a hexadecimal pair";
        QTest::newRow("a bad answer after a character of two bytes")
            << header + "rule é\n  match 01\n  answer \"é\" $\n"
            << "line 4, at character 15: the byte's position is missing";
        QTest::newRow("a bad name")
            << header + "rule " + QString(201, 'n') + "\nmatch 01\n"
            << "line 2, at character 206: the name is longer than 200 bytes";
        QTest::newRow("an unknown checksum")
            << header + "rule\nmatch 01\nchecksum right CRC-99\n"
            << "line 4, at character 16: unknown checksum \"CRC-99\"";
        QTest::newRow("a checksum without expectation")
            << header + "rule\nmatch 01\nchecksum CRC-16/MODBUS\n"
            << "line 4, at character 10: write right, wrong or either, then the checksum's name";
        QTest::newRow("a delay too long")
            << header + "rule\nmatch 01\ndelay 60001 ms\n"
            << "line 4, at character 7: the delay in milliseconds must be 0 to 60000";
        QTest::newRow("a delay in seconds")
            << header + "rule\nmatch 01\ndelay 5 s\n"
            << "line 4, at character 9: only \"ms\" may follow the delay";
        QTest::newRow("two match lines")
            << header + "rule\nmatch 01\n  match 02\n"
            << "line 4, at character 3: the rule has a second \"match\" line";
        QTest::newRow("an action twice") << header + "rule\nmatch 01\nonce\n  once  \n"
                                         << "line 5, at character 3: the rule says \"once\" twice";
        QTest::newRow("words after an action")
            << header + "rule\nmatch 01\nmark it\n"
            << "line 4, at character 6: nothing may follow \"mark\"";
        QTest::newRow("an unknown word")
            << header + "rule\nmatch 01\nreply 02\n"
            << "line 4, at character 1: unknown word \"reply\": a rule's lines are match, "
               "checksum, answer, delay, mark, stop-capture, once and disabled";
        QTest::newRow("a control character")
            << header + "rule\nmatch \"a\x01\"\n"
            << "line 3, at character 9: a control character: in quotes, write it as an escape "
               "such as \\n or \\xHH";
        QTest::newRow("a fault in the last rule refuses the first too")
            << header + "rule\nmatch 01\nrule\nmatch\n"
            << "line 5, at character 6: the pattern is empty";
    }
    void badFiles() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const RulesFileParse parse = ParseAnswerRulesFile(file.toStdString());
        QVERIFY(parse.problem);
        // A bad file yields no rules at all, never a partial set.
        QVERIFY(parse.rules.empty());
        QCOMPARE(QString::fromStdString(parse.problem->Message()), message);
    }

    // A rule as a window's fields give it: which field is wrong, and where within it.
    void ruleFields_data() {
        // field -1 means the rule is accepted. Positions count from 1 within the text after blanks
        // are trimmed. The delay has no text, so its position is 0.
        QTest::addColumn<QStringList>("texts"); // name, pattern, checksum, answer
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("blanks around the texts are dropped")
            << QStringList{" a ", "\t01 ", " XOR ", " $0 "} << 0 << -1 << 0 << "";
        // In "a\nb" the newline is character 2.
        QTest::newRow("name") << QStringList{"a\nb", "01", "", ""} << 0 << int(RuleField::Name) << 2
                              << "a control character: in quotes, write it as an escape such "
                                 "as \\n or \\xHH";
        // After trimming, the text is "01 0", and its last "0" is character 4.
        QTest::newRow("pattern") << QStringList{"", " 01 0", "", ""} << 0 << int(RuleField::Pattern)
                                 << 4 << "\"0\" is half a hexadecimal pair";
        QTest::newRow("checksum") << QStringList{"", "01", "CRC-99", ""} << 0
                                  << int(RuleField::Checksum) << 1 << "unknown checksum \"CRC-99\"";
        QTest::newRow("answer") << QStringList{"", "01", "", "$x"} << 0 << int(RuleField::Answer)
                                << 2 << "the byte's position is missing";
        QTest::newRow("delay") << QStringList{"", "01", "", ""} << -1 << int(RuleField::Delay) << 0
                               << "the delay must be 0 to 60000 ms";
    }
    void ruleFields() {
        QFETCH(QStringList, texts);
        QFETCH(int, delay);
        QFETCH(int, field);
        QFETCH(int, position);
        QFETCH(QString, reason);
        AnswerRuleText text;
        text.name = texts[0].toStdString();
        text.pattern = texts[1].toStdString();
        text.checksum = texts[2].toStdString();
        text.answer = texts[3].toStdString();
        text.delayMs = delay;
        const AnswerRuleParse parse = ParseAnswerRule(text);
        if (field < 0) {
            QVERIFY(parse.rule);
            QCOMPARE(parse.rule->Text().name, "a");
            QCOMPARE(parse.rule->Text().pattern, "01");
            QCOMPARE(parse.rule->Text().checksum, "XOR");
            QCOMPARE(parse.rule->Text().answer, "$0");
            return;
        }
        QVERIFY(!parse.rule);
        QCOMPARE(int(parse.field), field);
        QCOMPARE(int(parse.problem.position), position);
        QCOMPARE(QString::fromStdString(parse.problem.reason), reason);
    }

    // The bounds: the rules' count, their patterns' length together, the file's size.
    void bounds() {
        QString body;
        // Pattern bytes repeat every 256 rules, so rules 7, 263, 519 and 775 all match 07 00, and
        // the first in order, rule 7, answers.
        for (std::size_t i = 0; i < MaxAnswerRules; ++i)
            body += QStringLiteral("rule %1\nmatch %2 ??\n").arg(i).arg(i % 256, 2, 16, QChar('0'));
        RulesFileParse parse = ParseAnswerRulesFile(FileText(body));
        QVERIFY(!parse.problem);
        AnswerRules most(std::move(parse.rules));
        QCOMPARE(most.Rules().size(), MaxAnswerRules);
        QCOMPARE(most.AnswerFrame(std::vector<std::uint8_t>{0x07, 0x00})->rule, 7u);
        std::vector<AnswerRule> tooMany = most.Rules();
        tooMany.push_back(most.Rules().front());
        // The constructor enforces the rule limit itself and throws for one rule too many, apart
        // from the file parser.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AnswerRules(std::move(tooMany)));
        parse = ParseAnswerRulesFile(FileText(body + "rule one more\nmatch 01\n"));
        QCOMPARE(QString::fromStdString(parse.problem->Message()),
                 QStringLiteral("line %1: more than 1000 rules").arg(2 * MaxAnswerRules + 2));

        QString longPatterns;
        // These rules fill the limit for pattern bytes, so one more rule of a single byte goes
        // over it.
        for (std::size_t i = 0; i < MaxRuleSetPatternBytes / MaxPatternBytes; ++i)
            longPatterns += "rule\nmatch 01 *4095\n";
        QVERIFY(!ParseAnswerRulesFile(FileText(longPatterns)).problem);
        parse = ParseAnswerRulesFile(FileText(longPatterns + "rule\nmatch 01\n"));
        QCOMPARE(QString::fromStdString(parse.problem->Message()),
                 QStringLiteral("line %1: the patterns together match more than 131072 bytes")
                     .arg(2 * (MaxRuleSetPatternBytes / MaxPatternBytes) + 2));

        std::string large = FileText("# padding\n");
        // A file of exactly the limit is accepted. One byte more is refused with no line number.
        large.resize(MaxAnswerRulesFileBytes, '#');
        QVERIFY(!ParseAnswerRulesFile(large).problem);
        large += "\n";
        QCOMPARE(QString::fromStdString(ParseAnswerRulesFile(large).problem->Message()),
                 QStringLiteral("the file is larger than 1048576 bytes"));
    }

    // Files on disk: read whole, refused with the system's reason, or for their size.
    void readFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath("modbus.rules");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FileText(ModbusRules).c_str());
        file.close();
        QCOMPARE(ReadAnswerRulesFile(path.toStdString()).rules.size(), 3u);
        QCOMPARE(QString::fromStdString(
                     ReadAnswerRulesFile(folder.path().toStdString()).problem->Message()),
                 QStringLiteral("not a regular file"));
        QCOMPARE(QString::fromStdString(
                     ReadAnswerRulesFile(folder.filePath("none").toStdString()).problem->Message()),
                 QStringLiteral("No such file or directory"));
        // The size is checked before the contents, so a valid file grown past the limit is refused
        // for its size alone.
        QVERIFY(file.resize(MaxAnswerRulesFileBytes + 1));
        QCOMPARE(QString::fromStdString(ReadAnswerRulesFile(path.toStdString()).problem->Message()),
                 QStringLiteral("the file is larger than 1048576 bytes"));
    }
};

// No QApplication is needed, so Qt's appless main runs the slots.
QTEST_APPLESS_MAIN(TestAnswerRuleSet)
#include "tst_answer_rule_set.moc"
