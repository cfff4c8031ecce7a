// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QString;
class QWidget;

// The mark in the chart's top right corner that says the chart has stopped following the
// received data. Hidden while the chart follows. Main thread only.
class PauseMark {
public:
    explicit PauseMark(QWidget& chartView);

    // Shows the mark with text, or hides it for an empty text.
    void Show(const QString& text);
    bool IsShown() const;
    QString Text() const;

private:
    QWidget& m_view;
    QLabel* m_label; // owned by the view
};
