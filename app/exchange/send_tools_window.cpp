// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/send_tools_window.h"

#include "app/common/readable_colour.h"
#include "exchange/repeat_schedule.h"
#include "text/block_text.h"
#include "text/choice_table.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Bytes the preview shows of a long frame, from its start and before what the tools add.
constexpr std::size_t PreviewBytes = 256;

// What the tools add, beside the area's own bytes: on a light window; on a dark one it is
// lightened as far as it takes.
const QColor AddedColour(0xB0, 0x40, 0x00);

// The checksum selector's list: none, then every checksum, those of several bytes with the
// order they go out in ("CRC-16/MODBUS (low byte first)").
struct ChecksumChoice {
    std::string caption;
    std::optional<Checksum> checksum;
};

const std::vector<ChecksumChoice>& ChecksumChoices() {
    static const std::vector<ChecksumChoice> choices = [] {
        std::vector<ChecksumChoice> list{{"None", std::nullopt}};
        for (const ChecksumKind& kind : ChecksumKinds) {
            std::string caption(kind.name);
            if (kind.bytes > 1)
                caption += " (" + std::string(kind.orderText) + ")";
            list.push_back({std::move(caption), kind.checksum});
        }
        return list;
    }();
    return choices;
}

// "1.2 MiB", "830 bytes".
QString Size(double bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes, 0, 'f', 0);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(bytes / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024), 0, 'f', 1);
}

QString TimeLeft(double seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(std::ceil(seconds), 0, 'f', 0);
    if (seconds < 3600)
        return QStringLiteral("%1 min left").arg(std::ceil(seconds / 60), 0, 'f', 0);
    return QStringLiteral("%1 h left").arg(seconds / 3600, 0, 'f', 1);
}

} // namespace

SendToolsWindow::SendToolsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SendTools"));
    setWindowTitle(QStringLiteral("Send tools"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateFrameGroup());
    layout->addWidget(CreateRepeatGroup());
    layout->addWidget(CreateHistoryGroup(), 1);
    layout->addWidget(CreateFileGroup());
    resize(620, 520);
}

QGroupBox* SendToolsWindow::CreateFrameGroup() {
    LineEndings = new QComboBox(this);
    LineEndings->addItems(Captions(LineEndingChoices));
    LineEndings->setToolTip(QStringLiteral("Appended to each send in the COM-10 display base"));
    Checksums = new QComboBox(this);
    Checksums->addItems(Captions(ChecksumChoices()));
    Checksums->setToolTip(
        QStringLiteral("Appended to each send of hexadecimal pairs (COM-16), over their bytes"));
    Preview = new QLabel(this);
    Preview->setTextFormat(Qt::RichText);
    Preview->setWordWrap(true);
    Preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Preview->setMinimumHeight(3 * Preview->fontMetrics().height());
    Send = new QPushButton(QStringLiteral("Send"), this);

    auto* group = new QGroupBox(QStringLiteral("Each send"), this);
    auto* layout = new QFormLayout(group);
    layout->addRow(QStringLiteral("Line ending"), LineEndings);
    layout->addRow(QStringLiteral("Checksum"), Checksums);
    layout->addRow(QStringLiteral("Goes out"), Preview);
    layout->addRow(Send);
    return group;
}

QGroupBox* SendToolsWindow::CreateRepeatGroup() {
    Period = new QSpinBox(this);
    Period->setRange(static_cast<int>(RepeatSchedule::ShortestPeriodMs),
                     static_cast<int>(RepeatSchedule::LongestPeriodMs));
    Period->setValue(1000);
    Period->setSuffix(QStringLiteral(" ms"));
    Period->setPrefix(QStringLiteral("every "));
    Count = new QSpinBox(this);
    Count->setRange(0, std::numeric_limits<int>::max());
    Count->setSpecialValueText(QStringLiteral("until stopped"));
    Count->setSuffix(QStringLiteral(" times"));
    Repeat = new QPushButton(QStringLiteral("Start repeat"), this);
    RepeatStatus = new QLabel(this);
    RepeatTimer = new QTimer(this);
    RepeatTimer->setSingleShot(true);
    RepeatTimer->setTimerType(Qt::PreciseTimer);

    auto* group = new QGroupBox(QStringLiteral("Repeat"), this);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(Period);
    layout->addWidget(Count);
    layout->addWidget(Repeat);
    layout->addWidget(RepeatStatus, 1);
    return group;
}

QGroupBox* SendToolsWindow::CreateHistoryGroup() {
    History = new QListWidget(this);
    History->setToolTip(QStringLiteral("Double-click a text, or press Enter, to put it back into "
                                       "the Send Data Area"));
    HistoryStatus = new QLabel(this);
    HistoryStatus->setWordWrap(true);
    HistoryStatus->hide();

    auto* group = new QGroupBox(QStringLiteral("History"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(History);
    layout->addWidget(HistoryStatus);
    return group;
}

QGroupBox* SendToolsWindow::CreateFileGroup() {
    SendFile = new QPushButton(QStringLiteral("Send file…"), this);
    FileProgress = new QProgressBar(this);
    FileProgress->setRange(0, 1000);
    FileProgress->setValue(0);
    FileStatus = new QLabel(this);
    CancelFile = new QPushButton(QStringLiteral("Cancel"), this);
    CancelFile->setEnabled(false);
    FileTimer = new QTimer(this);

    auto* group = new QGroupBox(QStringLiteral("File"), this);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(SendFile);
    layout->addWidget(FileProgress, 1);
    layout->addWidget(FileStatus);
    layout->addWidget(CancelFile);
    return group;
}

void SendToolsWindow::ShowTools() {
    show();
    raise();
    activateWindow();
}

FrameAdditions SendToolsWindow::Additions() const {
    FrameAdditions additions;
    if (const LineEndingChoice* ending = ChoiceAt(LineEndingChoices, LineEndings->currentIndex()))
        additions.ending = ending->ending;
    if (const ChecksumChoice* checksum = ChoiceAt(ChecksumChoices(), Checksums->currentIndex()))
        additions.checksum = checksum->checksum;
    return additions;
}

void SendToolsWindow::ShowPreview(const SendFrame& frame, bool characterForm) {
    m_previewFrame = frame;
    m_previewCharacterForm = characterForm;
    LineEndings->setEnabled(characterForm);
    Checksums->setEnabled(!characterForm);
    const std::size_t shown = std::min(frame.text.size(), PreviewBytes);
    QString html = SpacedHexForm(std::span(frame.text).first(shown)).toHtmlEscaped();
    if (shown < frame.text.size())
        html += QStringLiteral(" … (%1 bytes)").arg(frame.text.size());
    if (!frame.added.empty()) {
        // The preview lies on the window's own background.
        const QColor added = ReadableColour(AddedColour, {palette().color(QPalette::Window)});
        html += QStringLiteral(" <b style=\"color:%1\">%2</b>")
                    .arg(added.name(), SpacedHexForm(frame.added));
    }
    if (frame.text.empty() && frame.added.empty())
        html = QStringLiteral("<i>nothing</i>");
    Preview->setText(html);
}

void SendToolsWindow::ShowPreviewProblem(const QString& problem) {
    m_previewFrame.reset();
    Preview->setText(QStringLiteral("<i>%1</i>").arg(problem.toHtmlEscaped()));
}

// A desktop that turns dark (or light) while the window is open: the preview's colour follows.
void SendToolsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_previewFrame)
        ShowPreview(*m_previewFrame, m_previewCharacterForm);
}

int SendToolsWindow::PeriodMs() const {
    return Period->value();
}

std::uint64_t SendToolsWindow::Times() const {
    return static_cast<std::uint64_t>(Count->value());
}

void SendToolsWindow::ShowRepeatRunning(std::uint64_t done) {
    m_repeatRunning = true;
    Repeat->setText(QStringLiteral("Stop repeat"));
    Period->setEnabled(false);
    Count->setEnabled(false);
    RepeatStatus->setText(QStringLiteral("%1 sent").arg(done));
}

void SendToolsWindow::ShowRepeatStopped(std::uint64_t done, const QString& why) {
    m_repeatRunning = false;
    RepeatTimer->stop();
    Repeat->setText(QStringLiteral("Start repeat"));
    Period->setEnabled(true);
    Count->setEnabled(true);
    RepeatStatus->setText(QStringLiteral("%1 sent; stopped: %2").arg(done).arg(why));
}

void SendToolsWindow::ShowHistory(const SendHistory& history) {
    History->clear();
    for (const SendHistory::Entry& entry : history.Entries()) {
        const QString base =
            entry.characterForm ? QStringLiteral("COM-10") : QStringLiteral("COM-16");
        auto* item = new QListWidgetItem(QStringLiteral("[%1] %2").arg(base, entry.text), History);
        item->setToolTip(entry.text.left(1024));
    }
}

void SendToolsWindow::ShowHistoryProblem(const QString& problem) {
    HistoryStatus->setText(problem);
    HistoryStatus->setVisible(!problem.isEmpty());
}

void SendToolsWindow::ShowFileProgress(std::uint64_t done, std::uint64_t total,
                                       double bytesPerSecond) {
    SendFile->setEnabled(false);
    CancelFile->setEnabled(true);
    FileProgress->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
    QString status = QStringLiteral("%1 of %2")
                         .arg(Size(static_cast<double>(done)), Size(static_cast<double>(total)));
    if (bytesPerSecond > 0) {
        status += QStringLiteral(" · %1/s").arg(Size(bytesPerSecond));
        status +=
            QStringLiteral(" · ") + TimeLeft(static_cast<double>(total - done) / bytesPerSecond);
    }
    FileStatus->setText(status);
}

void SendToolsWindow::ShowFileEnded(const QString& outcome) {
    SendFile->setEnabled(true);
    CancelFile->setEnabled(false);
    FileTimer->stop();
    FileStatus->setText(outcome);
}
