// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/exchange/traffic_log_delegate.h"
#include "app/exchange/traffic_log_model.h"
#include "app/frames/frame_pacer.h"
#include "exchange/framing/frame_log.h"
#include "exchange/row_notes.h"
#include "exchange/traffic_search.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TrafficLog;

// The traffic log window: every received block and send of the log, one row each, in a table
// that paints only the rows in view. It follows new rows while scrolled to the bottom; scrolled
// up it stays where it is and counts the rows that came since. A search box finds hexadecimal
// pairs or text (also across blocks), filters show received or sent rows only or rows of a length
// range and say how many rows they leave of the log's, and selected rows copy as hexadecimal, text
// or capture lines, or save as a capture file. Each direction may be cut into protocol frames
// instead of blocks (FrameLog): a row is then a frame, decoded and checked, and a filter shows
// the bad ones only; search, copy and save work on the frames. Not modal; hidden it costs
// nothing but the log itself. Main thread.
class TrafficLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrafficLogWindow(const TrafficLog& log, QWidget* parent = nullptr);

    // Shows the window, up to date, in front.
    void ShowLog();
    // The log changed (rows appended, dropped or cleared): the window follows at the next frame.
    void LogChanged();
    // Brings the table, the search and the labels up to the log now.
    void SyncNow();

    // Cuts each direction as its text says (see exchange/framing/framing.h), with the check
    // chosen, and cuts what the log holds again. When a text is not a framing, nothing changes
    // and what is wrong comes back, naming the direction; empty when done.
    QString SetFraming(const QString& received, const QString& sent);
    QString FramingText(TrafficDirection direction) const;
    // How a direction is cut now: Blocks unless the log cuts it into frames.
    Framing FramingOf(TrafficDirection direction) const;
    // The character timing of the line, which Modbus RTU's gap follows.
    void SetLineTiming(LineTiming line);
    // Blocks from the port: a quiet line ends an idle-gap frame by the clock. A replay's blocks
    // are cut by their recorded times alone, however fast it plays.
    void SetLive(bool live);
    // The stream ended (the port closed, a replay ran out): frames held come out.
    void StreamEnded();
    // A note on a row of blocks, which the Decoded column shows while the log shows blocks
    // ("matched rule …", "answer of rule …"); a new session forgets them (ClearNotes).
    void Note(TrafficDirection direction, std::uint64_t number, const QString& note);
    void ClearNotes();
    // The frames the log is cut into; none while both directions show blocks.
    const FrameLog* Frames() const { return m_frames.get(); }

    // The selected rows, oldest first, one line each, in one of the forms the window copies.
    enum class Form { Hexadecimal, Text, CaptureLines };
    QString SelectedRows(Form form) const;
    // Which rows a save takes: those selected, or every row the log keeps.
    enum class Rows { Selected, Whole };
    // Writes the rows as a capture file. Throws EWriteError when the file cannot be written.
    void SaveCapture(const QString& path, Rows rows) const;

    TrafficLogModel& Model() { return m_model; }
    bool Following() const;

    QLineEdit* SearchText;
    QComboBox* SearchKind; // "Hexadecimal" or "Text"
    QPushButton* Previous;
    QPushButton* Next;
    QLabel* Matches;
    QCheckBox* Received;
    QCheckBox* Sent;
    QSpinBox* MinLength;        // "any length" at 0
    QSpinBox* MaxLength;        // "to any length" at 0
    QLabel* ShownRows;          // "N of M rows shown" while the filters hide rows, else empty
    QCheckBox* BadOnly;         // "bad frames only", while cutting into frames
    QComboBox* ReceivedFraming; // editable: a framing's text
    QComboBox* SentFraming;
    QComboBox* FrameCheck; // "no check", or a checksum at the end of each frame, in a byte order
    QLabel* FramingProblem;
    QCheckBox* Follow;
    QLabel* NewRows;
    QLabel* Dropped;
    QTableView* Table;

signals:
    // SetFraming changed a direction's framing.
    void FramingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, a row or table at a time: the search row, the filter row, the table.
    void CreateControls();
    QLayout* CreateSearchRow();
    QLayout* CreateFilterRow();
    QLayout* CreateFramingRow();
    QTableView* CreateTable();
    // Each control's handler runs inside the default error report's boundary, so that an error
    // is reported and goes no further.
    void ConnectControls();
    void SearchEntered();
    void StartSearch();
    void GoToMatch(int step);
    void ShowMatchCount();
    void FilterChanged();
    void FramingEntered();
    // Builds the frames log for the framing texts and the check, or drops it for blocks.
    QString ApplyFraming(const QString& received, const QString& sent);
    std::optional<TrailingCheck> ChosenCheck() const;
    // The Decoded column shows while it has something to show: frames, or notes.
    void ShowDecodedColumn();
    // The log the table shows: the blocks, or their frames.
    const TrafficLog& Shown() const;
    void ShowRowCount();
    void FitCellsToColumns();
    void ScrollToBottom();
    void FollowToggled();
    void Scrolled();
    QMenu* CreateContextMenu();
    void CopySelected(Form form);
    void AskAndSave(Rows rows);
    // The log's indices of the rows, oldest first.
    std::vector<std::size_t> LogIndices(Rows rows) const;

    const TrafficLog& m_log;
    std::unique_ptr<FrameLog> m_frames;
    RowNotes m_notes;
    QString m_framingTexts[2] = {QStringLiteral("blocks"), QStringLiteral("blocks")};
    LineTiming m_lineTiming;
    bool m_live = true;
    QTimer m_quiet; // ends an idle-gap frame when no block comes
    TrafficLogModel m_model;
    TrafficLogDelegate m_delegate;
    TrafficSearch m_search;
    std::optional<std::size_t> m_currentMatch;
    QString m_searchedText;
    QString m_searchProblem;
    FramePacer m_pacer;
    std::uint64_t m_clears = 0; // the log's clears when last synced
    bool m_following = true;
    bool m_scrolling = false; // the window scrolls, not the user
    int m_newRows = 0;        // rows added since the user scrolled up
};
