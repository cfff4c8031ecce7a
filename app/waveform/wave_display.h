// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frames/frame_pacer.h"
#include "app/waveform/chart_mouse.h"
#include "app/waveform/chart_refresher.h"
#include "app/waveform/pause_mark.h"
#include "waveform/fill_plot_model.h"
#include "waveform/plot_csv.h"
#include "waveform/plot_model.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <span>

class QChartView;

// The live waveform: the plot model and the chart that shows it.
//
// Plotting changes the model only, which is cheap and can be read back at once. The chart
// follows on its own, at most once per frame of its budget (see FramePacer): a refresh fills each
// series whose values changed with one replace() and sets both axes, and the view repaints after
// it. Blocks that arrive between two frames are never drawn separately; the frame shows the model
// as the newest block left it, whole. Driving the chart point by point, or repainting per block,
// would cost hundreds of milliseconds per block at the speeds a serial line reaches.
//
// The chart can stop following: paused, it keeps what it shows while plots go on changing the
// model; zoomed, it shows part of what it showed. A zoom of a paused chart stays until it is
// reset; a zoom of a chart that follows lasts until the next plot, which every plot's axes would
// undo anyway, and the chart follows again. A mark on the chart says which.
//
// Drives the chart of one view, which must outlive it. Main thread only.
class WaveDisplay {
public:
    WaveDisplay(QChartView& view, int seriesCount, int lineWidth);

    const PlotModel& Model() const { return m_model; }
    const WaveChart& Chart() const { return m_refresher.Chart(); }
    QChartView& View() const { return m_view; }

    // PlotBlock on the model; the chart shows the result with the next frame.
    void Plot(WaveMode waveMode, const WaveLimits& range, std::span<const std::uint8_t> bytes,
              std::optional<ChannelDealing> dealing);

    // Brings the chart up to the model now, whether or not a frame is due; nothing while the
    // chart does not follow.
    void Refresh();
    bool RefreshPending() const { return m_pacer.Pending(); }
    // Refreshes that changed what the chart shows so far.
    std::uint64_t RefreshCount() const { return m_refreshCount; }

    // Pause stops the chart where it is. Resume brings it up to the model and ends a zoom.
    void Pause();
    void Resume();
    bool Paused() const { return m_paused; }
    bool Zoomed() const { return m_zoomed; }
    // The chart follows the model: neither paused nor zoomed.
    bool Following() const { return !m_paused && !m_zoomed; }
    const PauseMark& Mark() const { return m_mark; }
    const ChartMouse& Mouse() const { return m_mouse; }

    // Shows the part of the plot in `values` (x: point index, y: value), in either order; a
    // range narrower than two units is widened around its middle, one wider than 64 times the
    // axes the wave mode chose is narrowed. The chart stops following until the zoom is reset
    // or, when it is not paused, until the next plot.
    void ZoomTo(const QRectF& values);
    // Zooms around a point of the plot by `factor` of the shown ranges: below 1 zooms in.
    void ZoomAround(const QPointF& value, double factor);
    // The axes the wave mode chose for the plot shown; ends the pause that zooming brought (a
    // pause asked for before stays).
    void ResetZoom();

    // The plot as the chart shows it now, with the wave mode of its newest plot.
    ShownPlot Shown() const;

private:
    void OnFrame();
    void FollowAgain();
    void ShowMark();

    QChartView& m_view;
    ChartRefresher m_refresher;
    PlotModel m_model;
    FramePacer m_pacer;
    PauseMark m_mark;
    ChartMouse m_mouse;
    std::uint64_t m_refreshCount = 0;
    WaveMode m_modelWaveMode = NoWaveSelected; // the mode of the newest plot in the model
    WaveMode m_shownWaveMode = NoWaveSelected; // the mode of the newest plot on the chart
    bool m_paused = false;
    bool m_zoomed = false;
};
