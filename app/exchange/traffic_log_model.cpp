// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/traffic_log_model.h"

#include "app/common/readable_colour.h"
#include "exchange/block_timing.h"
#include "exchange/framing/frame_log.h"
#include "exchange/row_notes.h"
#include "exchange/wall_clock.h"
#include "text/block_text.h"

#include <QBrush>
#include <QPalette>

#include <algorithm>
#include <vector>

namespace {

// Bytes the tooltip shows of a long row.
constexpr std::size_t TipBytes = 4096;
constexpr std::size_t TipBytesPerLine = 32;

// On a light base; on a dark one they are lightened as far as it takes.
const QColor ReceivedColour(0x1F, 0x5F, 0xBF);
const QColor SentColour(0xB0, 0x40, 0x00);
const QColor OkColour(0x1A, 0x7F, 0x37);
const QColor BadColour(0xCF, 0x22, 0x2E);

std::span<const std::uint8_t> Start(std::span<const std::uint8_t> bytes, std::size_t count) {
    return bytes.first(std::min(bytes.size(), count));
}

bool IsReceived(const TrafficLog::Row& row) {
    return row.direction == TrafficDirection::Received;
}

} // namespace

TrafficLogModel::TrafficLogModel(const TrafficLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(&log), m_receivedColour(ReceivedColour),
      m_sentColour(SentColour), m_okColour(OkColour), m_badColour(BadColour) {}

void TrafficLogModel::SetSource(const TrafficLog& log, const FrameLog* frames) {
    beginResetModel();
    m_log = &log;
    m_frames = frames;
    m_clears = log.Clears();
    m_shown.clear();
    m_firstKept = m_synced = log.Dropped();
    m_rows = 0;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, Number, Number);
    Sync();
}

void TrafficLogModel::FitColoursTo(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor alternate = palette.color(QPalette::AlternateBase);
    m_receivedColour = ReadableColour(ReceivedColour, {base, alternate});
    m_sentColour = ReadableColour(SentColour, {base, alternate});
    m_okColour = ReadableColour(OkColour, {base, alternate});
    m_badColour = ReadableColour(BadColour, {base, alternate});
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1), {Qt::ForegroundRole});
}

int TrafficLogModel::Sync() {
    RestartIfCleared();
    RemoveDroppedRows();
    return AppendNewRows();
}

void TrafficLogModel::RestartIfCleared() {
    if (m_log->Clears() == m_clears)
        return;
    m_clears = m_log->Clears();
    beginResetModel();
    m_shown.clear();
    m_firstKept = m_synced = m_log->Dropped();
    m_rows = 0;
    endResetModel();
}

void TrafficLogModel::RemoveDroppedRows() {
    const std::uint64_t first = m_log->Dropped();
    int removed = 0;
    if (Filtering()) {
        while (removed < static_cast<int>(m_shown.size()) && m_shown[removed] < first)
            ++removed;
    } else {
        removed = static_cast<int>(std::min(first, m_synced) - m_firstKept);
    }
    if (removed <= 0) {
        m_firstKept = first; // the rows dropped were not shown
        return;
    }
    beginRemoveRows({}, 0, removed - 1);
    if (Filtering())
        m_shown.erase(m_shown.begin(), m_shown.begin() + removed);
    m_rows -= removed;
    m_firstKept = first;
    endRemoveRows();
}

int TrafficLogModel::AppendNewRows() {
    const std::uint64_t first = m_log->Dropped();
    const std::uint64_t end = first + m_log->Size();
    const std::uint64_t from = std::max(m_synced, first);
    // While filtering, the log rows that pass; otherwise every new row is shown.
    std::vector<std::uint64_t> passed;
    if (Filtering()) {
        for (std::uint64_t serial = from; serial < end; ++serial) {
            if (Accepts(static_cast<std::size_t>(serial - first)))
                passed.push_back(serial);
        }
    }
    const int added = Filtering() ? static_cast<int>(passed.size()) : static_cast<int>(end - from);
    if (added > 0) {
        beginInsertRows({}, m_rows, m_rows + added - 1);
        m_shown.insert(m_shown.end(), passed.begin(), passed.end());
        m_rows += added;
        endInsertRows();
    }
    m_synced = end;
    return added;
}

void TrafficLogModel::SetShownBytes(std::size_t hex, std::size_t text) {
    m_hexBytes = hex;
    m_textBytes = text;
}

void TrafficLogModel::SetFilter(const TrafficFilter& filter) {
    beginResetModel();
    m_filter = filter;
    m_shown.clear();
    m_firstKept = m_synced = m_log->Dropped();
    m_rows = 0;
    endResetModel();
    Sync();
}

std::uint64_t TrafficLogModel::LogRowAt(int row) const {
    return Filtering() ? m_shown[static_cast<std::size_t>(row)] : m_firstKept + row;
}

int TrafficLogModel::RowOf(std::uint64_t logRow) const {
    if (logRow < m_firstKept || logRow >= m_synced)
        return -1;
    if (!Filtering())
        return static_cast<int>(logRow - m_firstKept);
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), logRow);
    return at != m_shown.end() && *at == logRow ? static_cast<int>(at - m_shown.begin()) : -1;
}

// The log's index of a table row; past the end when the log dropped that row since the last
// Sync() (a paint may come between the two).
std::size_t TrafficLogModel::LogIndex(int row) const {
    const std::uint64_t serial = LogRowAt(row);
    return serial < m_log->Dropped() ? m_log->Size()
                                     : static_cast<std::size_t>(serial - m_log->Dropped());
}

bool TrafficLogModel::Accepts(std::size_t logIndex) const {
    if (!m_filter.Accepts(m_log->At(logIndex)))
        return false;
    return !m_filter.badOnly || (m_frames && m_frames->Mark(logIndex).verdict == Verdict::Bad);
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TrafficLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const std::size_t logIndex = LogIndex(index.row());
    if (logIndex >= m_log->Size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Cell(logIndex, index.column());
    case Qt::ToolTipRole:
        return ToolTip(logIndex);
    case Qt::ForegroundRole:
        if (index.column() == Decoded && m_frames) {
            const Verdict verdict = m_frames->Mark(logIndex).verdict;
            if (verdict != Verdict::NotApplicable)
                return QBrush(verdict == Verdict::Ok ? m_okColour : m_badColour);
        }
        return QBrush(IsReceived(m_log->At(logIndex)) ? m_receivedColour : m_sentColour);
    case Qt::TextAlignmentRole:
        return index.column() == Number || index.column() == Gap || index.column() == Length
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TrafficLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const Titles[ColumnCount] = {"Block",  "Time",        "Gap",  "Dir",
                                                    "Length", "Hexadecimal", "Text", "Decoded"};
    if (section == Number && m_frames)
        return QStringLiteral("Frame");
    if (section == Decoded && !m_frames)
        return QStringLiteral("Note");
    return QString::fromLatin1(Titles[section]);
}

QString TrafficLogModel::Cell(std::size_t logIndex, int column) const {
    const TrafficLog::Row& row = m_log->At(logIndex);
    const std::span<const std::uint8_t> bytes = m_log->Bytes(logIndex);
    switch (column) {
    case Number:
        return QString::number(row.number);
    case Time:
        return QString::fromStdString(TimeOfDay(row.wallUs, LocalUtcOffsetSeconds(row.wallUs)));
    case Gap:
        return GapCell(logIndex);
    case Direction:
        return IsReceived(row) ? QStringLiteral("RX") : QStringLiteral("TX");
    case Length:
        return QString::number(row.length);
    case Hex:
        return SpacedHexForm(Start(bytes, m_hexBytes));
    case Text:
        return PrintableForm(Start(bytes, m_textBytes));
    case Decoded:
        if (m_frames)
            return QString::fromStdString(m_frames->Decode(logIndex).text);
        return m_notes ? QString::fromStdString(m_notes->Find(row.direction, row.number))
                       : QString();
    default:
        return {};
    }
}

QString TrafficLogModel::GapCell(std::size_t logIndex) const {
    if (m_frames) {
        const std::optional<std::int64_t> gap = m_frames->Mark(logIndex).gapUs;
        return gap && *gap >= 0 ? QString::fromStdString(DescribeGap(*gap)) : QString();
    }
    // The first row kept has no row before it to measure from.
    if (logIndex == 0)
        return {};
    const std::int64_t gap = m_log->At(logIndex).monotonicUs - m_log->At(logIndex - 1).monotonicUs;
    return gap >= 0 ? QString::fromStdString(DescribeGap(gap)) : QString();
}

QString TrafficLogModel::ToolTip(std::size_t logIndex) const {
    const TrafficLog::Row& row = m_log->At(logIndex);
    const std::span<const std::uint8_t> bytes = m_log->Bytes(logIndex);
    const char* kind = m_frames ? (IsReceived(row) ? "Received frame" : "Sent frame")
                                : (IsReceived(row) ? "Received block" : "Send");
    QString tip = QStringLiteral("%1 %2 · %3 bytes · %4")
                      .arg(QString::fromLatin1(kind))
                      .arg(row.number)
                      .arg(row.length)
                      .arg(QString::fromStdString(
                          IsoWallClock(row.wallUs, LocalUtcOffsetSeconds(row.wallUs))));
    const std::span<const std::uint8_t> shown = Start(bytes, TipBytes);
    for (std::size_t at = 0; at < shown.size(); at += TipBytesPerLine)
        tip +=
            u'\n' + SpacedHexForm(shown.subspan(at, std::min(TipBytesPerLine, shown.size() - at)));
    if (row.length > shown.size())
        tip += QStringLiteral("\n… %1 more bytes").arg(row.length - shown.size());
    if (!shown.empty())
        tip += u'\n' + PrintableForm(shown);
    if (m_frames) {
        const std::string decoded = m_frames->Decode(logIndex).text;
        if (!decoded.empty())
            tip += u'\n' + QString::fromStdString(decoded);
    }
    return tip;
}
