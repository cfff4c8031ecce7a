#include "waveform/wave_display.h"

#include <QChartView>

WaveDisplay::WaveDisplay(QChartView& view, int seriesCount, int lineWidth)
    : m_refresher(SetUpWaveChart(view, seriesCount, lineWidth)), m_model(seriesCount),
      m_pacer(view, [this] {
          if (m_refresher.Show(m_model))
              ++m_refreshCount;
      }) {}

void WaveDisplay::Plot(int waveMode, const WaveLimits& range, std::span<const std::uint8_t> bytes,
                       std::optional<ChannelDealing> dealing) {
    const std::uint64_t before = m_model.Revision();
    PlotBlock(m_model, waveMode, range, bytes, dealing);
    if (m_model.Revision() != before)
        m_pacer.Request();
}

void WaveDisplay::Refresh() {
    m_pacer.RefreshNow();
}
