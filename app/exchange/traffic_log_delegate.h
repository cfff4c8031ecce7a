// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints the cells of the traffic log window's table: one line each, cut to its column with "…",
// on the row's background or selection. A cell's text never changes, so the glyphs laid out for
// the cells painted lately are kept: a table that follows a fast line lays out only the rows that
// came into view, not every row in view at every frame. The table's font must be of one width.
// Main thread.
class TrafficLogDelegate : public QStyledItemDelegate {
public:
    explicit TrafficLogDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Forgets the cells kept: their columns changed width, or the log began again.
    void Forget();

private:
    struct Cell {
        QStaticText text;
        QBrush foreground;
        Qt::Alignment alignment;
    };
    Cell* Make(const QStyleOptionViewItem& option, const QModelIndex& index, int width) const;

    mutable QCache<quint64, Cell> m_cells;
};
