// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/answer_rules_window.h"

#include "app/common/connect_handler.h"
#include "app/common/error_report.h"
#include "app/common/file_dialog.h"
#include "app/common/file_write.h"
#include "app/exchange/answer_responder.h"
#include "exchange/answer/answer_rules_file.h"
#include "text/block_text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

const char* ExpectationWord(ChecksumExpectation expect) {
    switch (expect) {
    case ChecksumExpectation::Wrong:
        return "wrong";
    case ChecksumExpectation::Either:
        return "either";
    case ChecksumExpectation::Right:
        break;
    }
    return "right";
}

QString ActionWords(const AnswerActions& actions) {
    QStringList words;
    if (actions.mark)
        words.append(QStringLiteral("mark"));
    if (actions.stopCapture)
        words.append(QStringLiteral("stop-capture"));
    if (actions.once)
        words.append(QStringLiteral("once"));
    return words.join(u' ');
}

const QStringList ColumnTitles{
    QStringLiteral("On"),       QStringLiteral("Name"),   QStringLiteral("Pattern"),
    QStringLiteral("Checksum"), QStringLiteral("Answer"), QStringLiteral("Delay (ms)"),
    QStringLiteral("Actions"),  QStringLiteral("Count"),  QStringLiteral("Problem")};

// Where a line of a row's rule came from: the cell, and the characters put before its text.
struct RuleLine {
    int column;
    std::size_t prefix;
};

// A row's cells as one rule of a rules file, each field on a line of its own, so that the file's
// reader checks every field; `lines` gets where each line came from, the header's first.
std::string RowAsRule(const QStringList& cells, bool enabled, std::vector<RuleLine>& lines) {
    using Column = AnswerRulesWindow::Column;
    std::string text(AnswerRulesFileHeader);
    text += '\n';
    lines = {{Column::Name, 0}, {Column::Name, 0}};
    const auto add = [&](const char* word, const QString& cell, int column) {
        const std::string prefix = word;
        text += prefix + cell.toStdString() + "\n";
        lines.push_back({column, prefix.size()});
    };
    add("rule ", cells[Column::Name], Column::Name);
    add("match ", cells[Column::Pattern], Column::Pattern);
    for (const auto& [word, column] :
         {std::pair{"checksum ", Column::Checksum}, std::pair{"answer ", Column::Answer},
          std::pair{"delay ", Column::Delay}}) {
        if (!cells[column].trimmed().isEmpty())
            add(word, cells[column], column);
    }
    for (const QString& action : cells[Column::Actions].split(
             QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        add("", action, Column::Actions);
    if (!enabled)
        add("disabled", QString(), Column::On);
    return text;
}

// A row's fault, in its cell's own terms: "Pattern: at character 4: ...".
QString RowProblem(const RulesFileProblem& fault, const std::vector<RuleLine>& lines) {
    const RuleLine& line = lines[std::min(fault.line, lines.size() - 1)];
    TextProblem problem = fault.problem;
    if (problem.position > line.prefix)
        problem.position -= line.prefix;
    return QStringLiteral("%1: %2").arg(
        ColumnTitles[line.column],
        QString::fromStdString(problem.position == 0 ? problem.reason : problem.Message()));
}

QStringList RuleFileFilters() {
    return {QStringLiteral("Answer rules (*.rules)"), QStringLiteral("All files (*)")};
}

} // namespace

AnswerRulesWindow::AnswerRulesWindow(AnswerResponder& responder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_responder(responder) {
    setObjectName(QStringLiteral("AnswerRules"));
    setWindowTitle(QStringLiteral("Answer rules"));
    setAttribute(Qt::WA_QuitOnClose, false);

    Table = new QTableWidget(0, Columns, this);
    Table->setHorizontalHeaderLabels(ColumnTitles);
    Table->verticalHeader()->hide();
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    AddRule = new QPushButton(QStringLiteral("Add"), this);
    RemoveRule = new QPushButton(QStringLiteral("Remove"), this);
    MoveUp = new QPushButton(QStringLiteral("Up"), this);
    MoveDown = new QPushButton(QStringLiteral("Down"), this);
    ResetCounts = new QPushButton(QStringLiteral("Reset counts"), this);
    LoadRules = new QPushButton(QStringLiteral("Load…"), this);
    SaveRules = new QPushButton(QStringLiteral("Save…"), this);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    TestFrame = new QLineEdit(this);
    TestFrame->setPlaceholderText(
        QStringLiteral("a frame: 01 03 00 00 00 02 C4 0B, or \"PING\\r\\n\""));
    TestResult = new QLabel(this);
    TestResult->setWordWrap(true);
    TestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button :
         {AddRule, RemoveRule, MoveUp, MoveDown, ResetCounts, LoadRules, SaveRules})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* test = new QHBoxLayout;
    test->addWidget(new QLabel(QStringLiteral("Test:"), this));
    test->addWidget(TestFrame, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Table, 1);
    layout->addWidget(Status);
    layout->addLayout(test);
    layout->addWidget(TestResult);
    resize(900, 360);

    connect(Table, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling)
            RunHandler([&] { Edited(row, column); });
    });
    connect(AddRule, &QPushButton::clicked, this, [this] {
        m_filling = true;
        const int row = Table->rowCount();
        Table->insertRow(row);
        auto* on = new QTableWidgetItem;
        on->setCheckState(Qt::Checked);
        Table->setItem(row, On, on);
        for (int column = Name; column < Columns; ++column)
            Table->setItem(row, column, new QTableWidgetItem);
        for (int column : {Count, Problem})
            Table->item(row, column)->setFlags(Qt::ItemIsEnabled);
        m_filling = false;
        Table->setCurrentCell(row, Pattern);
        Apply();
    });
    connect(RemoveRule, &QPushButton::clicked, this, [this] {
        if (Table->currentRow() < 0)
            return;
        Table->removeRow(Table->currentRow());
        Apply();
    });
    connect(MoveUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(MoveDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(ResetCounts, &QPushButton::clicked, this, [this] { m_responder.ResetCounts(); });
    connect(LoadRules, &QPushButton::clicked, this, [this] {
        const QString path =
            AskFileToRead(this, QStringLiteral("LoadAnswerRules"),
                          QStringLiteral("Load answer rules"), QString(), RuleFileFilters());
        if (!path.isEmpty())
            Load(path);
    });
    connect(SaveRules, &QPushButton::clicked, this, [this] {
        const QString path = AskFileToWrite(this, QStringLiteral("SaveAnswerRules"),
                                            QStringLiteral("Save answer rules"),
                                            QStringLiteral("device.rules"), RuleFileFilters());
        if (!path.isEmpty())
            RunHandler([&] { Save(path); });
    });
    connect(TestFrame, &QLineEdit::textChanged, this, [this] { ShowTest(); });
    connect(&m_responder, &AnswerResponder::Changed, this, [this] {
        ShowCounts();
        ShowTest();
    });
    Fill(m_responder.Rules().Rules());
}

void AnswerRulesWindow::ShowRules() {
    show();
    raise();
    activateWindow();
}

void AnswerRulesWindow::Load(const QString& path) {
    RulesFileParse parse = ReadAnswerRulesFile(path.toLocal8Bit().toStdString());
    if (parse.problem) {
        ReportError(QStringLiteral("The answer rules of %1 cannot be loaded").arg(path),
                    Text(parse.problem->Message()));
        return;
    }
    Take(std::move(parse.rules), path);
}

void AnswerRulesWindow::Take(std::vector<AnswerRule> rules, const QString& path) {
    Fill(rules);
    m_responder.SetRules(std::move(rules));
    Status->setText(QStringLiteral("%1 rules on, from %2").arg(Table->rowCount()).arg(path));
}

void AnswerRulesWindow::Save(const QString& path) {
    const std::string text = FormatAnswerRulesFile(m_responder.Rules().Rules());
    WriteWholeFile(path, QStringLiteral("The answer rules cannot be saved"),
                   [&text](QIODevice& file) {
                       return file.write(text.data(), static_cast<qint64>(text.size())) ==
                              static_cast<qint64>(text.size());
                   });
}

void AnswerRulesWindow::Fill(const std::vector<AnswerRule>& rules) {
    Status->setProperty("applied", true);
    m_filling = true;
    Table->setRowCount(static_cast<int>(rules.size()));
    for (int row = 0; row < Table->rowCount(); ++row)
        SetRow(row, rules[static_cast<std::size_t>(row)]);
    m_filling = false;
    ShowCounts();
    Table->resizeColumnsToContents();
}

void AnswerRulesWindow::SetRow(int row, const AnswerRule& rule) {
    const AnswerRuleText& text = rule.Text();
    auto* on = new QTableWidgetItem;
    on->setCheckState(text.enabled ? Qt::Checked : Qt::Unchecked);
    Table->setItem(row, On, on);
    const QString checksum =
        text.checksum.empty()
            ? QString()
            : QStringLiteral("%1 %2").arg(QLatin1String(ExpectationWord(text.expect)),
                                          Text(text.checksum));
    const QString cells[] = {Text(text.name),
                             Text(text.pattern),
                             checksum,
                             Text(text.answer),
                             text.delayMs == 0 ? QString() : QString::number(text.delayMs),
                             ActionWords(text.actions)};
    for (int column = Name; column <= Actions; ++column)
        Table->setItem(row, column, new QTableWidgetItem(cells[column - Name]));
    for (int column : {Count, Problem}) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        Table->setItem(row, column, item);
    }
}

void AnswerRulesWindow::Edited(int row, int column) {
    // A rule turned on or off keeps its count, when the rows are the rules that are on.
    if (column == On && Status->property("applied").toBool() &&
        static_cast<std::size_t>(Table->rowCount()) == m_responder.Rules().Rules().size()) {
        m_responder.SetEnabled(static_cast<std::size_t>(row),
                               Table->item(row, On)->checkState() == Qt::Checked);
        return;
    }
    if (column != Count && column != Problem)
        Apply();
}

void AnswerRulesWindow::Apply() {
    std::vector<AnswerRule> rules;
    QString wrong;
    m_filling = true;
    for (int row = 0; row < Table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < Columns; ++column)
            cells.append(Table->item(row, column) ? Table->item(row, column)->text() : QString());
        std::vector<RuleLine> lines;
        RulesFileParse parse = ParseAnswerRulesFile(
            RowAsRule(cells, Table->item(row, On)->checkState() == Qt::Checked, lines));
        QString problem;
        if (parse.problem) {
            problem = RowProblem(*parse.problem, lines);
            if (wrong.isEmpty())
                wrong = QStringLiteral("Row %1, %2").arg(row + 1).arg(problem);
        } else {
            rules.push_back(std::move(parse.rules.front()));
        }
        Table->item(row, Problem)->setText(problem);
    }
    m_filling = false;
    if (wrong.isEmpty()) {
        if (const std::string tooMany = RuleSetProblem(rules); !tooMany.empty())
            wrong = Text(tooMany);
    }
    Status->setProperty("applied", wrong.isEmpty());
    if (!wrong.isEmpty()) {
        Status->setText(QStringLiteral("Not on: %1. The rules on before stay on.").arg(wrong));
        return;
    }
    m_responder.SetRules(std::move(rules));
    Status->setText(QStringLiteral("%1 rules on").arg(Table->rowCount()));
}

void AnswerRulesWindow::ShowCounts() {
    if (!Status->property("applied").toBool() && Table->rowCount() > 0)
        return; // the rows are not the rules that count
    const std::vector<AnswerRule>& rules = m_responder.Rules().Rules();
    m_filling = true;
    for (std::size_t rule = 0; rule < rules.size() && rule < std::size_t(Table->rowCount());
         ++rule) {
        const int row = static_cast<int>(rule);
        Table->item(row, Count)->setText(QString::number(m_responder.Rules().Hits(rule)));
        Table->item(row, Problem)->setText(m_responder.Problem(rule));
    }
    m_filling = false;
}

void AnswerRulesWindow::ShowTest() {
    const std::string text = TestFrame->text().toStdString();
    std::vector<std::uint8_t> frame;
    PatternTextReader reader(text);
    try {
        while (!reader.AtEnd())
            if (reader.Peek() == '"') {
                const std::vector<std::uint8_t> quoted = reader.ReadQuotedText();
                frame.insert(frame.end(), quoted.begin(), quoted.end());
            } else {
                frame.push_back(reader.ReadHexPair());
            }
    } catch (const TextProblemError& error) {
        TestResult->setText(Text(error.Problem().Message()));
        return;
    }
    if (frame.empty()) {
        TestResult->clear();
        return;
    }
    const std::optional<AnswerHit> hit = m_responder.Rules().Try(frame);
    if (!hit) {
        TestResult->setText(QStringLiteral("No rule answers it."));
        return;
    }
    const QString rule = QStringLiteral("Rule %1 \"%2\"")
                             .arg(hit->rule + 1)
                             .arg(Text(m_responder.Rules().Rules()[hit->rule].Text().name));
    if (!hit->answer)
        TestResult->setText(rule + QStringLiteral(" matches it and sends nothing."));
    else if (!hit->answer->problem.empty())
        TestResult->setText(rule + QStringLiteral(" matches it, but cannot answer: ") +
                            Text(hit->answer->problem));
    else
        TestResult->setText(rule +
                            QStringLiteral(" answers %1").arg(SpacedHexForm(hit->answer->bytes)));
}

void AnswerRulesWindow::Move(int by) {
    const int row = Table->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= Table->rowCount())
        return;
    m_filling = true;
    for (int column = 0; column < Columns; ++column) {
        QTableWidgetItem* item = Table->takeItem(row, column);
        Table->setItem(row, column, Table->takeItem(to, column));
        Table->setItem(to, column, item);
    }
    m_filling = false;
    Table->setCurrentCell(to, Table->currentColumn());
    Apply();
}

void AddAnswerRulesEntry(QMenu& menu, AnswerRulesWindow& window) {
    ConnectTriggered(menu.addAction(QStringLiteral("Answer rules…")),
                     [&window] { window.ShowRules(); });
}
