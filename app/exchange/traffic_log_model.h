// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/traffic_filter.h"
#include "exchange/traffic_log.h"

class FrameLog;
class RowNotes;

#include <QAbstractTableModel>
#include <QColor>

#include <deque>

class QPalette;

// The traffic log as a table for a view: one row per received block or send that the filter
// accepts, oldest first, with its number, wall-clock time, gap since the row before it in the
// log, direction, length, bytes as hexadecimal pairs and as text of the locale's code page (its
// printable characters, a dot for every other byte); received rows in blue, sent ones in orange.
// Cells are made only when the view paints them, and the hexadecimal and text cells give only
// the start of a long row, as much as their columns show; the tooltip shows the row whole. The
// model follows the log when told: Sync() adds the rows appended and removes the rows dropped
// since the last call. Shown a log of frames, a row is a frame, its gap the one since the frame
// before it in its direction, and the Decoded column says what it means, its verdict coloured.
// Main thread.
class TrafficLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Time, Gap, Direction, Length, Hex, Text, Decoded, ColumnCount };

    explicit TrafficLogModel(const TrafficLog& log, QObject* parent = nullptr);

    // Shows another log from its first row: the log of blocks, or with `frames` its frames
    // (frames->Frames() is `log`).
    void SetSource(const TrafficLog& log, const FrameLog* frames);
    const TrafficLog& Source() const { return *m_log; }
    bool ShowsFrames() const { return m_frames != nullptr; }
    // Notes on the rows of blocks (the answer rules' marks), shown in the Decoded column while
    // the log shows blocks.
    void SetNotes(const RowNotes* notes) { m_notes = notes; }

    // The bytes a hexadecimal and a text cell give of a longer row (192 until set): as many as
    // their columns show and a little more, so that a cell costs no more to make and to lay out
    // than what is shown, and a cut one still ends in "…".
    void SetShownBytes(std::size_t hex, std::size_t text);

    // Keeps the colours of received and sent rows readable on the palette of the view that shows
    // them, on its base and its alternate rows' base.
    void FitColoursTo(const QPalette& palette);

    // Brings the table up to the log; returns the number of rows added.
    int Sync();
    void SetFilter(const TrafficFilter& filter);
    const TrafficFilter& Filter() const { return m_filter; }

    // The log row (counted since the log began) shown at a table row, and the table row that
    // shows a log row (-1 when filtered out or dropped).
    std::uint64_t LogRowAt(int row) const;
    int RowOf(std::uint64_t logRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The three steps of Sync(): after the log was cleared, the table starts again from its first
    // row; rows the log dropped leave the table; rows appended since come into it.
    void RestartIfCleared();
    void RemoveDroppedRows();
    int AppendNewRows();

    QString Cell(std::size_t logIndex, int column) const;
    QString ToolTip(std::size_t logIndex) const;
    std::size_t LogIndex(int row) const;
    bool Filtering() const { return m_filter != TrafficFilter{}; }
    bool Accepts(std::size_t logIndex) const;
    QString GapCell(std::size_t logIndex) const;

    const TrafficLog* m_log;
    const FrameLog* m_frames = nullptr;
    const RowNotes* m_notes = nullptr;
    TrafficFilter m_filter;
    QColor m_receivedColour;
    QColor m_sentColour;
    QColor m_okColour;
    QColor m_badColour;
    std::size_t m_hexBytes = 192;
    std::size_t m_textBytes = 192;
    // While filtering: the log rows shown, counted since the log began. Without a filter every
    // kept row is shown and this stays empty.
    std::deque<std::uint64_t> m_shown;
    std::uint64_t m_clears = 0;    // the log's clears when last synced
    std::uint64_t m_firstKept = 0; // the log's first kept row when last synced
    std::uint64_t m_synced = 0;    // log rows seen, counted since the log began
    int m_rows = 0;
};
