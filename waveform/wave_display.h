#pragma once

#include "app/frame_pacer.h"
#include "waveform/chart_refresher.h"
#include "waveform/plot_block.h"
#include "waveform/plot_model.h"

#include <cstdint>
#include <optional>
#include <span>

class QChartView;

// The live waveform: the plot model and the chart that shows it.
//
// Plotting changes the model only, which is cheap and can be read back at once. The chart
// follows on its own, at most once per screen frame (see FramePacer): a refresh fills each
// series that changed with one replace() and sets both axes, and the view repaints after it. Blocks
// that arrive between two frames are never drawn separately; the frame shows the model as the
// newest block left it, whole. Driving the chart point by point, or repainting per block, would
// cost hundreds of milliseconds per block at the speeds a serial line reaches.
//
// Drives the chart of one view, which must outlive it. Main thread only.
class WaveDisplay {
public:
    WaveDisplay(QChartView& view, int seriesCount, int lineWidth);

    const PlotModel& Model() const { return m_model; }
    const WaveChart& Chart() const { return m_refresher.Chart(); }

    // PlotBlock on the model; the chart shows the result with the next frame.
    void Plot(int waveMode, const WaveLimits& range, std::span<const std::uint8_t> bytes,
              std::optional<ChannelDealing> dealing);

    // Brings the chart up to the model now, whether or not a frame is due.
    void Refresh();
    bool RefreshPending() const { return m_pacer.Pending(); }
    // Refreshes that changed the chart so far.
    std::uint64_t RefreshCount() const { return m_refreshCount; }

private:
    ChartRefresher m_refresher;
    PlotModel m_model;
    FramePacer m_pacer;
    std::uint64_t m_refreshCount = 0;
};
