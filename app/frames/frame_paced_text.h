// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frames/frame_pacer.h"
#include "app/frames/tail_painter.h"

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;

// The text of a line edit that changes faster than a screen can show it. Show() keeps the newest
// text and puts it into the edit at most once per frame (see FramePacer); texts that a later one
// replaces before the frame are never laid out or painted. A text put in while nobody works in
// the edit is laid out only as far as the edit shows it (see TailPainter). Whoever reads or works
// on the text still gets the newest, whole: Text() puts it in first, and so does any input to the
// edit (a key, a click, a paste, the focus) before the edit sees it, which gives the edit its own
// painting back. A text set on the edit directly is newer than one waiting here and replaces it.
// Lives as long as the edit, its parent. Main thread only.
class FramePacedText : public QObject {
    Q_OBJECT
public:
    explicit FramePacedText(QLineEdit& edit);

    void Show(QString text);
    // The edit's text, the newest shown included.
    QString Text();
    // Puts a waiting text into the edit now.
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_edit;
    TailPainter& m_tail;
    std::optional<QString> m_waiting;
    bool m_putting = false; // the edit's text is being set from here
    FramePacer m_pacer;
};
