// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <optional>

class QLineEdit;

// Paints a long text of a line edit that nobody works in, laying out only its end. A line edit
// lays out its whole text when the text is set and measures it whole again on every paint: for
// the 4096 digits of a received block, some 3 ms a frame, where the box shows about 140 of them.
//
// Engaged, the edit keeps its whole text for every reader but echoes none of it, so it lays
// nothing out, and this paints it as the edit would: its panel, and the end of its text placed
// as a line edit with its cursor at the end places it (where a setText leaves the cursor). The
// end is laid out once per text, only as far back as the box reaches and a few characters more.
// Texts that a part cannot show alike (a tab, whose stops count from the start; right-to-left
// writing), a cursor moved off the end, a selection or the focus give the edit its own painting
// back; so does anything that works in the edit (the caller releases). Not engaged while an
// assistive technology listens, which reads the echoed text. Lives as long as the edit, its
// parent. Main thread only.
class TailPainter : public QObject {
    Q_OBJECT
public:
    explicit TailPainter(QLineEdit& edit);

    // Paints the edit's text from here until Release(). Does nothing while the edit has the focus
    // or when the edit is set up in a way this does not paint alike (an alignment, direction, mask
    // or echo of its own).
    void Engage();
    // Gives the edit its own painting back; it lays its text out whole once.
    void Release();
    bool Engaged() const { return m_engaged; }

    // How many characters of the edit's text the last paint from here laid out.
    int LaidOutLength() const { return m_laidOutLength; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the edit paints: its panel, its contents and the width of the line of text in them.
    struct Geometry {
        QStyleOptionFrame panel;
        QRect contents;
        int lineWidth;
    };
    Geometry Measure() const;
    bool CanPaint() const;
    // Lays out the end of the edit's text that a line `width` wide shows, unless it already is;
    // false when the text cannot be shown from its end alone.
    bool LayOutEnd(int width);
    void Paint(const Geometry& geometry);

    QLineEdit& m_edit;
    bool m_engaged = false;
    QTextLayout m_layout;
    std::optional<QString> m_laidOutFrom; // the whole text m_layout holds the end of
    QFont m_laidOutFont;
    int m_laidOutWidth = -1;
    int m_laidOutLength = 0;
    qreal m_advance = 0; // the mean width of a character of the last part laid out
    // The measures of the part laid out that place it, as the edit takes them from its text.
    struct LineMeasures {
        int cursorX = 0; // where the cursor at the end stands
        int widthUsed = 0;
        int ascent = 0;
        int boundingHeight = 0;
    } m_line;
};
