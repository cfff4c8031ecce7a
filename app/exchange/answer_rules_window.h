// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class AnswerResponder;
class AnswerRule;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The answer rules a user edits, one a row, each cell a field as the rules file writes it:
// the checksum as "right CRC-16/MODBUS", the actions as words ("mark once"). An edit that makes
// every row a rule puts the whole set on at once (counts from 0); while a row is wrong, its
// Problem cell says which field and why, and the rules that were on stay on. Checking On sets a
// rule on or off and keeps the counts. Count and Problem follow the responder: the hits and the
// last reason an answer was refused. The Test field takes a frame as hexadecimal pairs (or text
// in quotes) and tells which rule would answer it and with what bytes. Not modal. Main thread.
class AnswerRulesWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { On, Name, Pattern, Checksum, Answer, Delay, Actions, Count, Problem, Columns };

    explicit AnswerRulesWindow(AnswerResponder& responder, QWidget* parent = nullptr);

    // Shows the window, with the rules that are on, in front.
    void ShowRules();
    // Loads the rules of a file and puts them on; a file that cannot be read is told with its
    // line and reason, and nothing changes.
    void Load(const QString& path);
    // Puts the rules of the file at path on (read whole already).
    void Take(std::vector<AnswerRule> rules, const QString& path);
    // Saves the rules that are on; a file that cannot be written is told in the error box.
    void Save(const QString& path);

    QTableWidget* Table;
    QPushButton* AddRule;
    QPushButton* RemoveRule;
    QPushButton* MoveUp;
    QPushButton* MoveDown;
    QPushButton* ResetCounts;
    QPushButton* LoadRules;
    QPushButton* SaveRules;
    QLabel* Status; // whether the rows are on, or the first row that is wrong
    QLineEdit* TestFrame;
    QLabel* TestResult;

private:
    void Fill(const std::vector<AnswerRule>& rules);
    void SetRow(int row, const AnswerRule& rule);
    void Edited(int row, int column);
    // Reads every row; puts the set on when all are rules.
    void Apply();
    void ShowCounts();
    void ShowTest();
    void Move(int by);

    AnswerResponder& m_responder;
    bool m_filling = false; // the program, not the user, is writing the cells
};

// Adds "Answer rules…", which shows the window, to a context menu.
void AddAnswerRulesEntry(QMenu& menu, AnswerRulesWindow& window);
