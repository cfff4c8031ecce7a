// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/traffic_log_window.h"

#include "app/common/connect_handler.h"
#include "app/common/context_menu.h"
#include "app/common/error_report.h"
#include "app/common/file_dialog.h"
#include "app/common/file_write.h"
#include "exchange/capture_format.h"
#include "exchange/traffic_log.h"
#include "exchange/wall_clock.h"
#include "serial/monotonic_clock.h"
#include "text/ansi_text.h"
#include "text/block_text.h"
#include "text/choice_table.h"
#include "text/convert_error.h"
#include "text/hex_pairs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int MaxLengthLimit = std::numeric_limits<int>::max();

// Rows to be read, not watched move: 25 frames a second follow any line a user can read; rows
// that pass faster than a screenful a frame get two a second.
constexpr int ReadingIntervalMs = 40;
constexpr int RushingIntervalMs = 500;

// A quiet line ends an idle-gap frame by the clock only this long after the gap: a block the port
// has read but not yet handed to the window carries an earlier time, and must still be able to
// join the frame it belongs to.
constexpr std::int64_t HandOverMarginUs = 100'000;

// What the search box holds: hexadecimal pairs or text.
struct SearchKindChoice {
    const char* caption;
    bool hexadecimal;
};
constexpr auto SearchKindChoices = std::to_array<SearchKindChoice>({
    {"Hexadecimal", true},
    {"Text", false},
});

// Framings offered in each direction's box; any other text of the --framing syntax may be typed.
constexpr std::array<const char*, 11> FramingExamples = {
    "blocks", "modbus-rtu", "modbus-ascii", "nmea",    "slip",           "cobs",
    "end:0A", "end:0D0A",   "gap:2000",     "fixed:8", "start-end:02:03"};

// The checks a frame may end with: none, or each checksum kind in the byte order its protocols
// send it and, for the wider ones, in the other.
struct FrameCheckChoice {
    QString caption;
    std::optional<TrailingCheck> check;
};
const std::vector<FrameCheckChoice>& FrameCheckChoices() {
    static const std::vector<FrameCheckChoice> choices = [] {
        std::vector<FrameCheckChoice> list{{QStringLiteral("no check"), std::nullopt}};
        for (const ChecksumKind& kind : ChecksumKinds) {
            const QString name = QString::fromLatin1(kind.name.data(), qsizetype(kind.name.size()));
            if (kind.bytes == 1) {
                list.push_back({name, TrailingCheck{kind.checksum, kind.order}});
                continue;
            }
            for (const ByteOrder order :
                 {kind.order,
                  kind.order == ByteOrder::LowFirst ? ByteOrder::HighFirst : ByteOrder::LowFirst})
                list.push_back(
                    {name + (order == ByteOrder::LowFirst ? QStringLiteral(", low byte first")
                                                          : QStringLiteral(", high byte first")),
                     TrailingCheck{kind.checksum, order}});
        }
        return list;
    }();
    return choices;
}

std::size_t Side(TrafficDirection direction) {
    return direction == TrafficDirection::Received ? 0 : 1;
}

// The bytes a search text stands for: hexadecimal pairs (blanks anywhere) or the text in the
// locale's code page. Nothing, with the reason, for pairs that are not pairs.
std::optional<std::vector<std::uint8_t>> SearchPattern(const QString& text, bool hexadecimal,
                                                       QString& problem) {
    if (!hexadecimal) {
        const AnsiText encoded = EncodeAnsi(text);
        return std::vector<std::uint8_t>(encoded.bytes.begin(), encoded.bytes.end());
    }
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    if (digits.size() % 2 != 0) {
        problem = QStringLiteral("an odd number of hexadecimal digits");
        return std::nullopt;
    }
    try {
        return ReadHexPairs(EncodeAnsi(digits), std::numeric_limits<std::size_t>::max());
    } catch (const EConvertError&) {
        problem = QStringLiteral("not hexadecimal pairs");
        return std::nullopt;
    }
}

// The capture lines of a row, its seconds counted from startUs: one for each MaxLineBytes of
// the bytes it kept, all with its times, as a capture holds a long send; none for a row without
// bytes.
std::vector<std::string> CaptureLinesOf(const TrafficLog& log, std::size_t index,
                                        std::int64_t startUs) {
    const TrafficLog::Row& row = log.At(index);
    const std::span<const std::uint8_t> bytes = log.Bytes(index);
    CaptureRecord record{
        row.wallUs, std::max<std::int64_t>(0, row.monotonicUs - startUs), row.direction, {}};
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size(); at += MaxLineBytes) {
        const std::span<const std::uint8_t> part =
            bytes.subspan(at, std::min(MaxLineBytes, bytes.size() - at));
        record.bytes.assign(part.begin(), part.end());
        lines.push_back(FormatCaptureLine(record, LocalUtcOffsetSeconds(record.wallUs)));
    }
    return lines;
}

} // namespace

TrafficLogWindow::TrafficLogWindow(const TrafficLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), m_log(log), m_model(log), m_pacer(*this, [this] { SyncNow(); }) {
    setWindowTitle(QStringLiteral("Traffic log"));
    m_pacer.SetMinimumInterval(ReadingIntervalMs);
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, ReportingSlot([this] { m_pacer.Request(); }));
    CreateControls();
    ConnectControls();
    resize(960, 560);
}

void TrafficLogWindow::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(CreateSearchRow());
    layout->addLayout(CreateFilterRow());
    layout->addLayout(CreateFramingRow());
    layout->addWidget(CreateTable(), 1);
}

QLayout* TrafficLogWindow::CreateSearchRow() {
    SearchText = new QLineEdit(this);
    SearchText->setPlaceholderText(QStringLiteral("Find (Enter)"));
    SearchText->setClearButtonEnabled(true);
    SearchKind = new QComboBox(this);
    SearchKind->addItems(Captions(SearchKindChoices));
    Previous = new QPushButton(QStringLiteral("Previous"), this);
    Next = new QPushButton(QStringLiteral("Next"), this);
    Matches = new QLabel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(SearchText, 1);
    row->addWidget(SearchKind);
    row->addWidget(Previous);
    row->addWidget(Next);
    row->addWidget(Matches);
    return row;
}

QLayout* TrafficLogWindow::CreateFilterRow() {
    Received = new QCheckBox(QStringLiteral("RX"), this);
    Received->setChecked(true);
    Sent = new QCheckBox(QStringLiteral("TX"), this);
    Sent->setChecked(true);
    // 0 bounds nothing in either box: the program logs no row without bytes, so no one looks
    // for rows of length 0, and the upper box steps up from "any" to the short lengths.
    MinLength = new QSpinBox(this);
    MinLength->setRange(0, MaxLengthLimit);
    MinLength->setPrefix(QStringLiteral("length "));
    MinLength->setSpecialValueText(QStringLiteral("any length"));
    MaxLength = new QSpinBox(this);
    MaxLength->setRange(0, MaxLengthLimit);
    MaxLength->setPrefix(QStringLiteral("to "));
    MaxLength->setSpecialValueText(QStringLiteral("to any length"));
    BadOnly = new QCheckBox(QStringLiteral("bad frames only"), this);
    BadOnly->setEnabled(false);
    ShownRows = new QLabel(this);
    Follow = new QCheckBox(QStringLiteral("Follow"), this);
    Follow->setChecked(true);
    NewRows = new QLabel(this);
    Dropped = new QLabel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Show"), this));
    row->addWidget(Received);
    row->addWidget(Sent);
    row->addWidget(MinLength);
    row->addWidget(MaxLength);
    row->addWidget(BadOnly);
    row->addWidget(ShownRows);
    row->addStretch(1);
    row->addWidget(Dropped);
    row->addWidget(NewRows);
    row->addWidget(Follow);
    return row;
}

QLayout* TrafficLogWindow::CreateFramingRow() {
    const auto framingBox = [this] {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        for (const char* example : FramingExamples)
            box->addItem(QString::fromLatin1(example));
        box->setMinimumContentsLength(16);
        box->setToolTip(QStringLiteral(
            "How the stream is cut into rows: blocks as they came, or protocol frames.\n"
            "blocks, modbus-rtu, modbus-ascii, nmea, slip, cobs, gap:MICROSECONDS,\n"
            "end:HEX, start-end:HEX:HEX, fixed:LENGTH,\n"
            "length:OFFSET:SIZE[:be|le[:after|all[:ADJUST]]] (Enter applies)"));
        return box;
    };
    ReceivedFraming = framingBox();
    SentFraming = framingBox();
    FrameCheck = new QComboBox(this);
    for (const FrameCheckChoice& choice : FrameCheckChoices())
        FrameCheck->addItem(choice.caption);
    FrameCheck->setToolTip(
        QStringLiteral("The checksum each frame ends with, of the bytes before it (frames of "
                       "Modbus and NMEA are checked by their own rules)"));
    FramingProblem = new QLabel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Cut RX into"), this));
    row->addWidget(ReceivedFraming);
    row->addWidget(new QLabel(QStringLiteral("TX into"), this));
    row->addWidget(SentFraming);
    row->addWidget(new QLabel(QStringLiteral("check"), this));
    row->addWidget(FrameCheck);
    row->addWidget(FramingProblem, 1);
    return row;
}

QTableView* TrafficLogWindow::CreateTable() {
    Table = new QTableView(this);
    // Bytes line up in a font of one width, which also tells how many fit in a column.
    Table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Table->setModel(&m_model);
    m_model.SetNotes(&m_notes);
    m_model.FitColoursTo(palette());
    Table->setItemDelegate(&m_delegate);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setWordWrap(false);
    // Rows told apart by their shade: a grid is drawn line by line at every frame.
    Table->setShowGrid(false);
    Table->setAlternatingRowColors(true);
    Table->setTextElideMode(Qt::ElideRight);
    Table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows of one height let the view place a million rows without measuring them.
    QHeaderView* rows = Table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    rows->hide();
    const QFontMetrics metrics = Table->fontMetrics();
    const auto width = [&](const char* sample) {
        return metrics.horizontalAdvance(QString::fromLatin1(sample)) + 16;
    };
    Table->setColumnWidth(TrafficLogModel::Number, width("00000000"));
    Table->setColumnWidth(TrafficLogModel::Time, width("00:00:00.000000"));
    Table->setColumnWidth(TrafficLogModel::Gap, width("0000.000 ms"));
    Table->setColumnWidth(TrafficLogModel::Direction, width("TX"));
    Table->setColumnWidth(TrafficLogModel::Length, width("000000"));
    Table->setColumnWidth(TrafficLogModel::Hex,
                          width("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    Table->setColumnWidth(TrafficLogModel::Text, width("0000000000000000"));
    Table->setColumnHidden(TrafficLogModel::Decoded, true);
    Table->horizontalHeader()->setStretchLastSection(true);
    FitCellsToColumns();
    return Table;
}

void TrafficLogWindow::ConnectControls() {
    connect(SearchText, &QLineEdit::returnPressed, this,
            ReportingSlot([this] { SearchEntered(); }));
    connect(SearchKind, &QComboBox::currentIndexChanged, this,
            ReportingSlot([this] { StartSearch(); }));
    ConnectClick(Next, [this] { GoToMatch(1); });
    ConnectClick(Previous, [this] { GoToMatch(-1); });
    for (QCheckBox* box : {Received, Sent})
        connect(box, &QCheckBox::toggled, this, ReportingSlot([this] { FilterChanged(); }));
    for (QSpinBox* box : {MinLength, MaxLength})
        connect(box, &QSpinBox::valueChanged, this, ReportingSlot([this] { FilterChanged(); }));
    connect(BadOnly, &QCheckBox::toggled, this, ReportingSlot([this] { FilterChanged(); }));
    for (QComboBox* box : {ReceivedFraming, SentFraming}) {
        connect(box, &QComboBox::activated, this, ReportingSlot([this] { FramingEntered(); }));
        connect(box->lineEdit(), &QLineEdit::returnPressed, this,
                ReportingSlot([this] { FramingEntered(); }));
    }
    connect(FrameCheck, &QComboBox::activated, this, ReportingSlot([this] { FramingEntered(); }));
    connect(Follow, &QCheckBox::toggled, this, ReportingSlot([this] { FollowToggled(); }));
    connect(Table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            ReportingSlot([this] { Scrolled(); }));
    ConnectContextMenu(Table, [this] { return CreateContextMenu(); });
    connect(Table->horizontalHeader(), &QHeaderView::sectionResized, this,
            ReportingSlot([this] { FitCellsToColumns(); }));
    Table->installEventFilter(this);
}

// Ctrl+C copies the selected rows, not only the cell the view would copy.
bool TrafficLogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        RunHandler([this] { CopySelected(Form::Hexadecimal); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A cell that gives more than its column shows is laid out whole to be cut with "…": each
// frame of a log that follows a fast line would lay out hundreds of characters per row for the
// few dozen shown. Hexadecimal pairs take three columns of the font; text in a multibyte code
// page may take three bytes for two columns.
void TrafficLogWindow::FitCellsToColumns() {
    const int advance = std::max(1, Table->fontMetrics().horizontalAdvance(u'0'));
    const auto characters = [&](int column) {
        return static_cast<std::size_t>(std::max(0, Table->columnWidth(column)) / advance) + 1;
    };
    m_model.SetShownBytes(characters(TrafficLogModel::Hex) / 3 + 1,
                          characters(TrafficLogModel::Text) * 3 / 2 + 1);
    m_delegate.Forget();
}

void TrafficLogWindow::ShowLog() {
    show();
    raise();
    activateWindow();
}

void TrafficLogWindow::showEvent(QShowEvent* event) {
    SyncNow();
    QWidget::showEvent(event);
}

// A desktop that turns dark (or light) while the window is open: the rows' colours follow.
void TrafficLogWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        m_model.FitColoursTo(palette());
        m_delegate.Forget();
    }
    QWidget::changeEvent(event);
}

void TrafficLogWindow::LogChanged() {
    if (isVisible())
        m_pacer.Request();
}

void TrafficLogWindow::SyncNow() {
    if (m_frames) {
        m_frames->Sync(m_log);
        if (m_live)
            m_frames->Flush(MonotonicUs() - HandOverMarginUs);
    }
    // A new session cleared the log: the window follows its rows from the first.
    if (m_log.Clears() != m_clears) {
        m_clears = m_log.Clears();
        m_delegate.Forget(); // its rows are numbered from 0 again
        m_currentMatch.reset();
        m_newRows = 0;
        Follow->setChecked(true);
    }
    // Scrolled up, the rows in view stay in view while older rows go.
    const QModelIndex top = Table->indexAt(QPoint(0, 0));
    // A flag beside the row, not an optional: GCC 12 takes the optional's value for uninitialized
    // in the ThreadSanitizer build.
    const bool keepTop = top.isValid() && !m_following;
    const std::uint64_t topRow = keepTop ? m_model.LogRowAt(top.row()) : 0;
    const int added = m_model.Sync();
    ShowRowCount();
    if (keepTop) {
        if (const int row = m_model.RowOf(topRow); row >= 0) {
            m_scrolling = true;
            Table->scrollTo(m_model.index(row, 0), QAbstractItemView::PositionAtTop);
            m_scrolling = false;
        }
    }
    // The current match stays the one shown while the matches of older rows go; it goes with
    // its own row.
    const bool hadCurrent = m_currentMatch && *m_currentMatch < m_search.Matches().size();
    const TrafficSearch::Match current =
        hadCurrent ? m_search.Matches()[*m_currentMatch] : TrafficSearch::Match{};
    m_search.Update(Shown());
    m_currentMatch.reset();
    if (hadCurrent) {
        const auto& matches = m_search.Matches();
        const auto at =
            std::lower_bound(matches.begin(), matches.end(), current,
                             [](const TrafficSearch::Match& a, const TrafficSearch::Match& b) {
                                 return a.row != b.row ? a.row < b.row : a.offset < b.offset;
                             });
        if (at != matches.end() && *at == current)
            m_currentMatch = static_cast<std::size_t>(at - matches.begin());
    }
    ShowMatchCount();
    if (m_following) {
        ScrollToBottom();
    } else {
        m_newRows += added;
    }
    const int rowHeight = std::max(1, Table->verticalHeader()->defaultSectionSize());
    // Following, rows that pass faster than a screenful a frame cannot be read as they go: the
    // frames then come at most twice a second, until a frame brings no more than a screenful.
    const bool rushing = m_following && added > Table->viewport()->height() / rowHeight;
    m_pacer.SetMinimumInterval(rushing ? RushingIntervalMs : ReadingIntervalMs);
    NewRows->setText(m_following || m_newRows == 0
                         ? QString()
                         : QStringLiteral("%1 new rows below").arg(m_newRows));
    Dropped->setText(Shown().Dropped() == 0
                         ? QString()
                         : QStringLiteral("%1 older rows dropped (log kept within %2 MiB)")
                               .arg(Shown().Dropped())
                               .arg(Shown().Budget() / (1024 * 1024)));
    // An idle-gap frame held while the line is quiet comes out once the gap and the margin
    // have passed: a look now and then, paced as every sync is.
    if (m_frames && m_live && !m_quiet.isActive()) {
        std::int64_t gapUs = 0;
        for (const TrafficDirection direction :
             {TrafficDirection::Received, TrafficDirection::Sent})
            gapUs = std::max(gapUs, m_frames->FramingOf(direction).framing.gapMicroseconds);
        if (gapUs > 0)
            m_quiet.start(static_cast<int>(
                std::min<std::int64_t>((gapUs + HandOverMarginUs) / 1000 + 1, 60'000)));
    }
}

const TrafficLog& TrafficLogWindow::Shown() const {
    return m_frames ? m_frames->Frames() : m_log;
}

QString TrafficLogWindow::FramingText(TrafficDirection direction) const {
    return m_framingTexts[Side(direction)];
}

Framing TrafficLogWindow::FramingOf(TrafficDirection direction) const {
    return m_frames ? m_frames->FramingOf(direction).framing : Framing{};
}

std::optional<TrailingCheck> TrafficLogWindow::ChosenCheck() const {
    const FrameCheckChoice* choice = nullptr;
    const int index = FrameCheck->currentIndex();
    if (index >= 0 && std::size_t(index) < FrameCheckChoices().size())
        choice = &FrameCheckChoices()[std::size_t(index)];
    return choice ? choice->check : std::nullopt;
}

QString TrafficLogWindow::SetFraming(const QString& received, const QString& sent) {
    const QString problem = ApplyFraming(received, sent);
    if (problem.isEmpty()) {
        ReceivedFraming->setEditText(received);
        SentFraming->setEditText(sent);
    }
    FramingProblem->setText(problem);
    return problem;
}

void TrafficLogWindow::FramingEntered() {
    SetFraming(ReceivedFraming->currentText().trimmed(), SentFraming->currentText().trimmed());
}

QString TrafficLogWindow::ApplyFraming(const QString& received, const QString& sent) {
    DirectionFraming chosen[2];
    const QString texts[2] = {received, sent};
    for (std::size_t side = 0; side < 2; ++side) {
        const FramingParse parse = ParseFraming(texts[side].toStdString(), m_lineTiming);
        if (!parse.chosen)
            return (side == 0 ? QStringLiteral("RX: ") : QStringLiteral("TX: ")) +
                   QString::fromStdString(parse.error);
        chosen[side] = {*parse.chosen, ChosenCheck()};
    }
    m_framingTexts[0] = received;
    m_framingTexts[1] = sent;
    const bool cutting = chosen[0].framing.kind != FramingKind::Blocks ||
                         chosen[1].framing.kind != FramingKind::Blocks;
    if (!cutting)
        m_frames.reset();
    else if (!m_frames)
        m_frames = std::make_unique<FrameLog>(m_log.Budget());
    if (m_frames)
        m_frames->SetFraming(chosen[0], chosen[1], m_log);
    m_delegate.Forget();
    m_model.SetSource(Shown(), m_frames.get());
    ShowDecodedColumn();
    BadOnly->setEnabled(cutting);
    if (!cutting)
        BadOnly->setChecked(false);
    FilterChanged();
    emit FramingChanged();
    return {};
}

void TrafficLogWindow::ShowDecodedColumn() {
    Table->setColumnHidden(TrafficLogModel::Decoded, !m_frames && m_notes.Empty());
}

void TrafficLogWindow::Note(TrafficDirection direction, std::uint64_t number, const QString& note) {
    const bool first = m_notes.Empty();
    m_notes.Add(direction, number, note.toStdString());
    if (first)
        ShowDecodedColumn();
    LogChanged();
}

void TrafficLogWindow::ClearNotes() {
    m_notes.Clear();
    ShowDecodedColumn();
}

void TrafficLogWindow::SetLineTiming(LineTiming line) {
    const bool changed = line.baudRate != m_lineTiming.baudRate ||
                         line.bitsPerCharacter != m_lineTiming.bitsPerCharacter;
    m_lineTiming = line;
    // Only Modbus RTU's gap follows the line.
    if (changed && m_frames &&
        (m_frames->FramingOf(TrafficDirection::Received).framing.kind == FramingKind::ModbusRtu ||
         m_frames->FramingOf(TrafficDirection::Sent).framing.kind == FramingKind::ModbusRtu))
        ApplyFraming(m_framingTexts[0], m_framingTexts[1]);
}

void TrafficLogWindow::SetLive(bool live) {
    m_live = live;
}

void TrafficLogWindow::StreamEnded() {
    if (!m_frames)
        return;
    m_frames->Sync(m_log);
    m_frames->Finish();
    LogChanged();
}

bool TrafficLogWindow::Following() const {
    return m_following;
}

void TrafficLogWindow::ScrollToBottom() {
    m_scrolling = true;
    Table->scrollToBottom();
    m_scrolling = false;
    m_newRows = 0;
    NewRows->clear();
}

void TrafficLogWindow::FollowToggled() {
    m_following = Follow->isChecked();
    if (m_following)
        ScrollToBottom();
}

// Scrolling up stops following; coming back to the bottom follows again.
void TrafficLogWindow::Scrolled() {
    if (m_scrolling)
        return;
    const QScrollBar* bar = Table->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    if (atBottom != m_following)
        Follow->setChecked(atBottom);
}

// Enter searches for a new text, and goes to the next match of the same one.
void TrafficLogWindow::SearchEntered() {
    if (SearchText->text() != m_searchedText)
        StartSearch();
    else
        GoToMatch(1);
}

void TrafficLogWindow::StartSearch() {
    m_searchedText = SearchText->text();
    m_searchProblem.clear();
    m_currentMatch.reset();
    const SearchKindChoice* kind = ChoiceAt(SearchKindChoices, SearchKind->currentIndex());
    std::optional<std::vector<std::uint8_t>> pattern =
        SearchPattern(SearchText->text(), kind && kind->hexadecimal, m_searchProblem);
    m_search.Start(pattern ? std::move(*pattern) : std::vector<std::uint8_t>{}, m_model.Filter());
    m_search.Update(Shown());
    ShowMatchCount();
}

void TrafficLogWindow::FilterChanged() {
    TrafficFilter filter;
    filter.received = Received->isChecked();
    filter.sent = Sent->isChecked();
    filter.minLength = static_cast<std::uint64_t>(MinLength->value());
    filter.maxLength = MaxLength->value() == 0 ? std::numeric_limits<std::uint64_t>::max()
                                               : static_cast<std::uint64_t>(MaxLength->value());
    filter.badOnly = BadOnly->isChecked();
    m_model.SetFilter(filter);
    ShowRowCount();
    StartSearch();
    if (m_following)
        ScrollToBottom();
}

// Counted after the table came up to the log, so that rows dropped or cut count as the log
// counts them: a dropped row is in neither number, a cut send is one row of its whole length.
void TrafficLogWindow::ShowRowCount() {
    const std::size_t kept = Shown().Size();
    const auto shown = static_cast<std::size_t>(m_model.rowCount());
    ShownRows->setText(shown < kept ? QStringLiteral("%1 of %2 rows shown").arg(shown).arg(kept)
                                    : QString());
}

void TrafficLogWindow::GoToMatch(int step) {
    const auto& matches = m_search.Matches();
    if (matches.empty())
        return;
    const std::size_t count = matches.size();
    if (!m_currentMatch)
        m_currentMatch = step > 0 ? 0 : count - 1;
    else
        m_currentMatch = (*m_currentMatch + (step > 0 ? 1 : count - 1)) % count;
    const int row = m_model.RowOf(matches[*m_currentMatch].row);
    if (row >= 0) {
        Follow->setChecked(false);
        Table->selectRow(row);
        Table->scrollTo(m_model.index(row, 0), QAbstractItemView::PositionAtCenter);
    }
    ShowMatchCount();
}

void TrafficLogWindow::ShowMatchCount() {
    if (!m_searchProblem.isEmpty()) {
        Matches->setText(m_searchProblem);
        return;
    }
    if (m_search.Pattern().empty()) {
        Matches->clear();
        return;
    }
    const QString count = QString::number(m_search.Matches().size()) +
                          (m_search.Stopped() ? QStringLiteral("+") : QString());
    Matches->setText(m_currentMatch
                         ? QStringLiteral("%1 of %2 matches").arg(*m_currentMatch + 1).arg(count)
                         : QStringLiteral("%1 matches").arg(count));
}

std::vector<std::size_t> TrafficLogWindow::LogIndices(Rows rows) const {
    const TrafficLog& log = Shown();
    std::vector<std::size_t> indices;
    if (rows == Rows::Whole) {
        for (std::size_t index = 0; index < log.Size(); ++index)
            indices.push_back(index);
        return indices;
    }
    for (const QModelIndex& row : Table->selectionModel()->selectedRows()) {
        const std::uint64_t serial = m_model.LogRowAt(row.row());
        if (serial >= log.Dropped() && serial < log.Dropped() + log.Size())
            indices.push_back(static_cast<std::size_t>(serial - log.Dropped()));
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

QString TrafficLogWindow::SelectedRows(Form form) const {
    const TrafficLog& log = Shown();
    const std::vector<std::size_t> indices = LogIndices(Rows::Selected);
    QStringList lines;
    const std::int64_t startUs = indices.empty() ? 0 : log.At(indices.front()).monotonicUs;
    for (const std::size_t index : indices) {
        const std::span<const std::uint8_t> bytes = log.Bytes(index);
        switch (form) {
        case Form::Hexadecimal:
            lines << SpacedHexForm(bytes);
            break;
        case Form::Text:
            lines << DecodeAnsi(bytes.data(), bytes.size());
            break;
        case Form::CaptureLines:
            for (const std::string& line : CaptureLinesOf(log, index, startUs))
                lines << QString::fromStdString(line);
            break;
        }
    }
    return lines.join(u'\n');
}

void TrafficLogWindow::CopySelected(Form form) {
    QApplication::clipboard()->setText(SelectedRows(form));
}

void TrafficLogWindow::SaveCapture(const QString& path, Rows rows) const {
    const TrafficLog& log = Shown();
    const std::vector<std::size_t> indices = LogIndices(rows);
    const std::int64_t startUs = indices.empty() ? 0 : log.At(indices.front()).monotonicUs;
    WriteWholeFile(
        path, QStringLiteral("The capture file cannot be written"), [&](QIODevice& file) {
            file.write(
                QByteArray(CaptureHeader.data(), static_cast<qsizetype>(CaptureHeader.size())));
            file.write("\n");
            for (const std::size_t index : indices) {
                const TrafficLog::Row& row = log.At(index);
                if (row.kept < row.length)
                    file.write(
                        QStringLiteral("# the log kept the first %1 of the %2 bytes of this send\n")
                            .arg(row.kept)
                            .arg(row.length)
                            .toUtf8());
                for (const std::string& line : CaptureLinesOf(log, index, startUs)) {
                    file.write(line.data(), static_cast<qint64>(line.size()));
                    file.write("\n");
                }
            }
            return true;
        });
}

void TrafficLogWindow::AskAndSave(Rows rows) {
    const QString path =
        AskFileToWrite(this, QStringLiteral("SaveTrafficLog"), QStringLiteral("Save as capture"),
                       QStringLiteral("traffic.capture"), CaptureFileFilters());
    if (!path.isEmpty())
        SaveCapture(path, rows);
}

QMenu* TrafficLogWindow::CreateContextMenu() {
    auto* menu = new QMenu(this);
    const auto add = [menu](const QString& text, std::function<void()> handler) {
        QAction* action = menu->addAction(text);
        ConnectTriggered(action, std::move(handler));
        return action;
    };
    add(QStringLiteral("Copy as hexadecimal"), [this] {
        CopySelected(Form::Hexadecimal);
    })->setShortcut(QKeySequence::Copy);
    add(QStringLiteral("Copy as text"), [this] { CopySelected(Form::Text); });
    add(QStringLiteral("Copy as capture lines"), [this] { CopySelected(Form::CaptureLines); });
    menu->addSeparator();
    add(QStringLiteral("Select all"), [this] {
        Table->selectAll();
    })->setShortcut(QKeySequence::SelectAll);
    menu->addSeparator();
    add(QStringLiteral("Save selection as capture…"), [this] {
        AskAndSave(Rows::Selected);
    })->setEnabled(Table->selectionModel()->hasSelection());
    add(QStringLiteral("Save whole log as capture…"), [this] { AskAndSave(Rows::Whole); });
    return menu;
}
