// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/traffic_log_delegate.h"

#include "app/exchange/traffic_log_model.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

// Cells kept: the rows of a few screens, a few hundred kilobytes of glyphs.
constexpr int KeptCells = 2048;

} // namespace

TrafficLogDelegate::TrafficLogDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_cells(KeptCells) {}

void TrafficLogDelegate::Forget() {
    m_cells.clear();
}

TrafficLogDelegate::Cell* TrafficLogDelegate::Make(const QStyleOptionViewItem& option,
                                                   const QModelIndex& index, int width) const {
    QString text = index.data(Qt::DisplayRole).toString();
    // In a font of one width the characters that fit are counted, not measured.
    const int fit = width / std::max(1, option.fontMetrics.horizontalAdvance(u'0'));
    if (text.size() > fit)
        text = text.left(std::max(0, fit - 1)) + u'…';
    auto* cell = new Cell{QStaticText(text), index.data(Qt::ForegroundRole).value<QBrush>(),
                          index.data(Qt::TextAlignmentRole).value<Qt::Alignment>()};
    cell->text.setTextFormat(Qt::PlainText);
    cell->text.prepare(QTransform(), option.font);
    return cell;
}

void TrafficLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const auto* model = qobject_cast<const TrafficLogModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    const quint64 key = model->LogRowAt(index.row()) * TrafficLogModel::ColumnCount +
                        static_cast<quint64>(index.column());
    Cell* cell = m_cells.object(key);
    if (!cell) {
        cell = Make(option, index, area.width());
        m_cells.insert(key, cell);
    }

    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : cell->foreground.color());
    const QSizeF size = cell->text.size();
    const qreal x =
        cell->alignment & Qt::AlignRight ? area.right() + 1 - size.width() : area.left();
    painter->drawStaticText(QPointF(x, area.top() + (area.height() - size.height()) / 2),
                            cell->text);
}
