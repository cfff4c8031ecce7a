// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/send_frame.h"
#include "exchange/send_history.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The send tools window: what each send adds (a line ending to characters, a checksum to
// hexadecimal pairs) with a preview of the bytes that go out, a repeat on a fixed period, the
// history of the texts sent, and a file sent as raw bytes with its progress. It holds the
// controls and shows what the handlers give it; the handlers send through Send Data's own path.
// Not modal; it stays open beside the main window. Main thread.
class SendToolsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SendToolsWindow(QWidget* parent = nullptr);

    // Shows the window in front.
    void ShowTools();

    // What the tools add to a send, as chosen now.
    FrameAdditions Additions() const;
    // The frame the Send Data Area makes now, or why it makes none.
    void ShowPreview(const SendFrame& frame, bool characterForm);
    void ShowPreviewProblem(const QString& problem);

    // The repeat: its period and count as chosen (count 0: until stopped), and its state.
    int PeriodMs() const;
    std::uint64_t Times() const;
    void ShowRepeatRunning(std::uint64_t done);
    void ShowRepeatStopped(std::uint64_t done, const QString& why);
    bool RepeatRunning() const { return m_repeatRunning; }

    // The history, newest first, as the list shows it.
    void ShowHistory(const SendHistory& history);
    // Why the history is not kept in its file; empty when it is.
    void ShowHistoryProblem(const QString& problem);

    // A file being sent: its progress, and how it ended.
    void ShowFileProgress(std::uint64_t done, std::uint64_t total, double bytesPerSecond);
    void ShowFileEnded(const QString& outcome);

    QLabel* Preview;
    QComboBox* LineEndings;
    QComboBox* Checksums;
    QPushButton* Send;
    QSpinBox* Period;
    QSpinBox* Count;
    QPushButton* Repeat; // "Start repeat" / "Stop repeat"
    QLabel* RepeatStatus;
    QTimer* RepeatTimer; // single shot, to the next send's time
    QListWidget* History;
    QLabel* HistoryStatus;
    QPushButton* SendFile;
    QProgressBar* FileProgress;
    QLabel* FileStatus;
    QPushButton* CancelFile;
    QTimer* FileTimer; // paces the file's pieces while it is sent

protected:
    void changeEvent(QEvent* event) override;

private:
    // The window's groups, each with its controls: what each send adds and its preview, the
    // repeat, the history, the file sender.
    QGroupBox* CreateFrameGroup();
    QGroupBox* CreateRepeatGroup();
    QGroupBox* CreateHistoryGroup();
    QGroupBox* CreateFileGroup();

    bool m_repeatRunning = false;
    // The frame the preview shows, to be shown again in the colours of a new palette.
    std::optional<SendFrame> m_previewFrame;
    bool m_previewCharacterForm = false;
};
