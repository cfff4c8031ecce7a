// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frames/frame_paced_text.h"

#include <QEvent>
#include <QLineEdit>

FramePacedText::FramePacedText(QLineEdit& edit)
    : QObject(&edit), m_edit(edit), m_tail(*new TailPainter(edit)),
      m_pacer(edit, [this] { Flush(); }) {
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, [this] {
        if (!m_putting)
            m_waiting.reset();
    });
}

void FramePacedText::Show(QString text) {
    m_waiting = std::move(text);
    m_pacer.Request();
}

QString FramePacedText::Text() {
    Flush();
    return m_edit.text();
}

void FramePacedText::Flush() {
    if (!m_waiting)
        return;
    m_putting = true;
    m_tail.Engage(); // before the text goes in, which the edit then does not lay out
    m_edit.setText(*m_waiting);
    m_putting = false;
    m_waiting.reset();
}

bool FramePacedText::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ShortcutOverride:
        Flush();
        m_tail.Release();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
