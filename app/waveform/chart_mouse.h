// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

class QChartView;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;
class WaveDisplay;

// The mouse on the waveform chart's plot area: dragging a rectangle with the left button zooms
// into it (a drag of a few pixels is a click that slipped, and does nothing), the wheel zooms
// around the pointer while the chart is paused or with Ctrl held, and resting on a point shows
// its series, index and value in a tooltip. Watches the view's viewport; main thread only.
class ChartMouse : public QObject {
public:
    ChartMouse(QChartView& view, WaveDisplay& display);

    // The plot's coordinates (x: point index, y: value) under a viewport position, or nothing
    // outside the plot area.
    std::optional<QPointF> ValueAt(QPoint viewportPos) const;
    // What the tooltip says at a viewport position: the point nearest to it, if one lies
    // within a few pixels ("Series2, index 12, value 200"); empty otherwise.
    QString ReadoutAt(QPoint viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A viewport position in the chart's own coordinates.
    QPointF ChartPos(QPoint viewportPos) const;
    bool MousePress(const QMouseEvent& event);
    bool MouseMove(const QMouseEvent& event);
    bool MouseRelease(const QMouseEvent& event);
    bool Wheel(const QWheelEvent& event);

    QChartView& m_view;
    WaveDisplay& m_display;
    QRubberBand* m_band = nullptr; // owned by the viewport
    std::optional<QPoint> m_dragStart;
    bool m_readoutShown = false;
};
