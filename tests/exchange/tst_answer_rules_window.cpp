// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/error_report.h"
#include "app/exchange/answer_rules_window.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/answer/answer_rules_file.h"
#include "tests/support/choose_from_menu.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr const char* ModbusSlave = "tessavane-answer-rules 1\n"
                                    "rule registers\n"
                                    "    match 01 03 00 00 00 02 ?? ??\n"
                                    "    checksum right CRC-16/MODBUS\n"
                                    "    answer $0 $1 04 12 34 56 78 [CRC-16/MODBUS]\n"
                                    "rule other function\n"
                                    "    match 01 ?? *254\n"
                                    "    checksum right CRC-16/MODBUS\n"
                                    "    answer $0 $1|80 01 [CRC-16/MODBUS]\n"
                                    "    mark\n";

} // namespace

// The answer rules window on the real program, offscreen: rows edited cell by cell, their
// faults shown by field, the order and the switches, the test field, the file.
class TestAnswerRulesWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = std::make_unique<Program>(MultiChannelBuild());
        QVERIFY(ChooseFromMenu(m_program->Form1.Edit5, QStringLiteral("Answer rules…")));
        QVERIFY(Window().isVisible());
    }
    void cleanup() {
        delete OpenErrorReport();
        m_program.reset();
        m_dir.reset();
    }

    // A row whose cells make a rule puts the set on; a wrong cell is told by its field and
    // position, and the rules on before stay on.
    void editsARow_data() {
        QTest::addColumn<QStringList>("cells"); // checksum, answer, delay, actions, pattern
        QTest::addColumn<QString>("problem");
        QTest::newRow("a whole rule")
            << QStringList{"right CRC-16/MODBUS", "$0 $1", "5", "mark once", "01 03 ?? ??"}
            << QString();
        QTest::newRow("bad pattern")
            << QStringList{"", "", "", "", "01 0G"} << QStringLiteral("Pattern: at character 4: ");
        QTest::newRow("unknown checksum")
            << QStringList{"right CRC-99", "", "", "", "01"} << QStringLiteral("Checksum: ");
        QTest::newRow("bad answer")
            << QStringList{"", "$0 [", "", "", "01"} << QStringLiteral("Answer: ");
        QTest::newRow("delay in words")
            << QStringList{"", "", "soon", "", "01"} << QStringLiteral("Delay (ms): ");
        QTest::newRow("unknown action")
            << QStringList{"", "", "", "mark sing", "01"} << QStringLiteral("Actions: ");
        QTest::newRow("no pattern")
            << QStringList{"", "02", "", "", ""} << QStringLiteral("Pattern: ");
    }
    void editsARow() {
        QFETCH(QStringList, cells);
        QFETCH(QString, problem);
        Window().Take(RulesOf("rule before\n match \"A\"\n"), QStringLiteral("before.rules"));
        Window().AddRule->click();
        QCOMPARE(Window().Table->rowCount(), 2);
        // The pattern last: a row without one is never a rule.
        const int columns[] = {AnswerRulesWindow::Checksum, AnswerRulesWindow::Answer,
                               AnswerRulesWindow::Delay, AnswerRulesWindow::Actions,
                               AnswerRulesWindow::Pattern};
        for (int i = 0; i < 5; ++i)
            Window().Table->item(1, columns[i])->setText(cells[i]);
        const QString shown = Window().Table->item(1, AnswerRulesWindow::Problem)->text();
        const std::vector<AnswerRule>& rules = Answers().Rules().Rules();
        if (problem.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            QCOMPARE(rules.size(), 2u);
            QCOMPARE(rules[1].Text().delayMs, 5);
            QCOMPARE(rules[1].Text().actions, (AnswerActions{true, false, true}));
        } else {
            QVERIFY2(shown.startsWith(problem), qPrintable(shown));
            QVERIFY(Window().Status->text().startsWith(QStringLiteral("Not on: Row 2, ")));
            QCOMPARE(rules.size(), 1u);
            QCOMPARE(rules[0].Text().name, std::string("before"));
        }
    }

    // Rules answer in the order of the rows; a row switched off lets the next answer and keeps
    // the counts; removing a row takes its rule off.
    void orderAndSwitches() {
        Window().Take(RulesOf("rule first\n match \"A\"\n answer \"1\"\n"
                              "rule second\n match \"A\"\n answer \"2\"\n"),
                      QStringLiteral("two.rules"));
        Window().TestFrame->setText(QStringLiteral("41"));
        QVERIFY2(
            Window().TestResult->text().startsWith(QStringLiteral("Rule 1 \"first\" answers 31")),
            qPrintable(Window().TestResult->text()));
        Answers().Received(std::vector<std::uint8_t>{'A'}); // refused: the port is not open
        QCOMPARE(Window().Table->item(0, AnswerRulesWindow::Count)->text(), QStringLiteral("1"));
        QCOMPARE(Window().Table->item(0, AnswerRulesWindow::Problem)->text(),
                 QStringLiteral("the port is not open"));

        Window().Table->item(0, AnswerRulesWindow::On)->setCheckState(Qt::Unchecked);
        QCOMPARE(Answers().Rules().Hits(0), 1u);
        QVERIFY(Window().TestResult->text().startsWith(QStringLiteral("Rule 2 \"second\"")));
        Window().Table->item(0, AnswerRulesWindow::On)->setCheckState(Qt::Checked);

        Window().Table->setCurrentCell(0, AnswerRulesWindow::Name);
        Window().MoveDown->click();
        QCOMPARE(Answers().Rules().Rules()[0].Text().name, std::string("second"));
        QVERIFY(
            Window().TestResult->text().startsWith(QStringLiteral("Rule 1 \"second\" answers 32")));
        Window().RemoveRule->click();
        QCOMPARE(Answers().Rules().Rules().size(), 1u);
        QCOMPARE(Answers().Rules().Rules()[0].Text().name, std::string("second"));
    }

    // The test field takes a frame and names the rule that would answer it, with its bytes.
    void testsAFrame_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("result");
        QTest::newRow("two registers") << "01 03 00 00 00 02 C4 0B"
                                       << "Rule 1 \"registers\" answers 01 03 04 12 34 56 78 81 07";
        QTest::newRow("unknown function") << "010400000002 71CB"
                                          << "Rule 2 \"other function\" answers 01 84 01 82 C0";
        QTest::newRow("wrong CRC") << "01 03 00 00 00 02 C4 0C"
                                   << "No rule answers it.";
        QTest::newRow("not a pair") << "01 0G"
                                    << "at character 4: \"0G\" is not a hexadecimal pair";
        QTest::newRow("empty") << ""
                               << "";
    }
    void testsAFrame() {
        QFETCH(QString, frame);
        QFETCH(QString, result);
        Window().Take(RulesOf(std::string(ModbusSlave).substr(AnswerRulesFileHeader.size() + 1)),
                      QStringLiteral("modbus.rules"));
        Window().TestFrame->setText(frame);
        QCOMPARE(Window().TestResult->text(), result);
        QCOMPARE(Answers().Rules().Hits(0) + Answers().Rules().Hits(1), 0u); // a test counts not
    }

    // Saved rules load back the same; a file with a bad line is refused whole with its line,
    // and the rules on stay on.
    void savesAndLoads() {
        const QString path = m_dir->filePath(QStringLiteral("modbus.rules"));
        Window().Take(RulesOf(std::string(ModbusSlave).substr(AnswerRulesFileHeader.size() + 1)),
                      QStringLiteral("modbus.rules"));
        Window().Save(path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const RulesFileParse back = ParseAnswerRulesFile(saved.readAll().toStdString());
        QVERIFY(!back.problem);
        QCOMPARE(back.rules.size(), 2u);
        QCOMPARE(back.rules[1].Text(), Answers().Rules().Rules()[1].Text());

        const QString bad = m_dir->filePath(QStringLiteral("bad.rules"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("tessavane-answer-rules 1\nrule\n match 0G\n");
        file.close();
        Window().Load(bad);
        QVERIFY(OpenErrorReport());
        QVERIFY2(OpenErrorReport()->informativeText().contains(QStringLiteral("line 3")),
                 qPrintable(OpenErrorReport()->informativeText()));
        QCOMPARE(Answers().Rules().Rules().size(), 2u);
        QCOMPARE(Window().Table->rowCount(), 2);

        Window().Load(path);
        QCOMPARE(Answers().Rules().Rules().size(), 2u);
        QCOMPARE(Window().Table->item(1, AnswerRulesWindow::Actions)->text(),
                 QStringLiteral("mark"));
    }

private:
    AnswerRulesWindow& Window() { return m_program->AnswerWindow; }
    AnswerResponder& Answers() { return m_program->Answers; }
    static std::vector<AnswerRule> RulesOf(const std::string& text) {
        RulesFileParse parse =
            ParseAnswerRulesFile(std::string(AnswerRulesFileHeader) + "\n" + text);
        if (parse.problem)
            qFatal("%s", parse.problem->Message().c_str());
        return std::move(parse.rules);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
};

QTEST_MAIN(TestAnswerRulesWindow)
#include "tst_answer_rules_window.moc"
