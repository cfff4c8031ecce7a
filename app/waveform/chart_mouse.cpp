// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveform/chart_mouse.h"

#include "app/waveform/wave_display.h"

#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QStyleHints>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// A drag shorter than this either way is a click that slipped, not a rectangle: twice the
// distance at which the platform takes a press and a move for the start of a drag.
int MinimumDragPixels() {
    return 2 * QGuiApplication::styleHints()->startDragDistance();
}
// How near the pointer must be to a point for the readout, in pixels.
constexpr double ReadoutReach = 8;
// One notch of the wheel zooms in or out by this factor.
constexpr double WheelStep = 0.8;

} // namespace

ChartMouse::ChartMouse(QChartView& view, WaveDisplay& display) : m_view(view), m_display(display) {
    m_view.viewport()->installEventFilter(this);
}

QPointF ChartMouse::ChartPos(QPoint viewportPos) const {
    return m_view.chart()->mapFromScene(m_view.mapToScene(viewportPos));
}

std::optional<QPointF> ChartMouse::ValueAt(QPoint viewportPos) const {
    QChart* chart = m_view.chart();
    const QPointF chartPos = ChartPos(viewportPos);
    if (!chart->plotArea().contains(chartPos))
        return std::nullopt;
    return chart->mapToValue(chartPos, m_display.Chart().series.front());
}

QString ChartMouse::ReadoutAt(QPoint viewportPos) const {
    QChart* chart = m_view.chart();
    const QPointF chartPos = ChartPos(viewportPos);
    // The first and the last point lie on the plot area's edges: they are in reach from just
    // outside it.
    const QRectF reach =
        chart->plotArea().adjusted(-ReadoutReach, -ReadoutReach, ReadoutReach, ReadoutReach);
    if (!reach.contains(chartPos))
        return {};
    const double x = std::round(chart->mapToValue(chartPos, m_display.Chart().series.front()).x());
    QString readout;
    double nearest = ReadoutReach;
    for (QLineSeries* series : m_display.Chart().series) {
        if (x < 0 || x >= series->count())
            continue;
        const QPointF point = series->at(static_cast<int>(x));
        const QPointF shown = chart->mapToPosition(point, series);
        const double distance = std::hypot(shown.x() - chartPos.x(), shown.y() - chartPos.y());
        if (distance <= nearest) {
            nearest = distance;
            readout = QStringLiteral("%1, index %2, value %3")
                          .arg(series->name())
                          .arg(static_cast<qint64>(point.x()))
                          .arg(static_cast<qint64>(std::lround(point.y())));
        }
    }
    return readout;
}

bool ChartMouse::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return MousePress(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseMove:
        return MouseMove(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseButtonRelease:
        return MouseRelease(static_cast<QMouseEvent&>(*event));
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent&>(*event));
    case QEvent::Leave:
        if (m_readoutShown)
            QToolTip::hideText();
        m_readoutShown = false;
        return false;
    default:
        return false;
    }
}

bool ChartMouse::MousePress(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !ValueAt(event.position().toPoint()))
        return false;
    m_dragStart = event.position().toPoint();
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, m_view.viewport());
    m_band->setGeometry(QRect(*m_dragStart, QSize()));
    m_band->show();
    return true;
}

bool ChartMouse::MouseMove(const QMouseEvent& event) {
    const QPoint pos = event.position().toPoint();
    if (m_dragStart) {
        m_band->setGeometry(QRect(*m_dragStart, pos).normalized());
        return true;
    }
    const QString readout = ReadoutAt(pos);
    if (!readout.isEmpty()) {
        QToolTip::showText(event.globalPosition().toPoint(), readout, m_view.viewport());
        m_readoutShown = true;
    } else if (m_readoutShown) {
        QToolTip::hideText();
        m_readoutShown = false;
    }
    return false;
}

bool ChartMouse::MouseRelease(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !m_dragStart)
        return false;
    const QPoint start = *m_dragStart;
    m_dragStart.reset();
    m_band->hide();
    const QRect dragged = QRect(start, event.position().toPoint()).normalized();
    if (dragged.width() < MinimumDragPixels() || dragged.height() < MinimumDragPixels())
        return true;
    // The ends of the rectangle, held inside the plot area.
    QChart* chart = m_view.chart();
    const QRectF plotArea = chart->plotArea();
    const auto valueOf = [&](QPoint corner) {
        QPointF at = ChartPos(corner);
        at.setX(std::clamp(at.x(), plotArea.left(), plotArea.right()));
        at.setY(std::clamp(at.y(), plotArea.top(), plotArea.bottom()));
        return chart->mapToValue(at, m_display.Chart().series.front());
    };
    m_display.ZoomTo(QRectF(valueOf(dragged.topLeft()), valueOf(dragged.bottomRight())));
    return true;
}

bool ChartMouse::Wheel(const QWheelEvent& event) {
    // A wheel turned to scroll the window must not freeze the live plot: it zooms only a chart
    // paused on purpose, or with Ctrl held.
    if (!m_display.Paused() && !(event.modifiers() & Qt::ControlModifier))
        return false;
    const std::optional<QPointF> value = ValueAt(event.position().toPoint());
    const double notches = event.angleDelta().y() / 120.0;
    if (!value || notches == 0)
        return false;
    m_display.ZoomAround(*value, std::pow(WheelStep, notches));
    return true;
}
