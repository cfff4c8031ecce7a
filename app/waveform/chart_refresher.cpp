// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveform/chart_refresher.h"

#include "waveform/plot_model.h"

#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QValueAxis>

#include <algorithm>
#include <limits>
#include <utility>

ChartRefresher::ChartRefresher(WaveChart chart)
    : m_chart(std::move(chart)), m_shownSeries(m_chart.series.size(), 0),
      m_shownValues(m_chart.series.size()) {}

bool ChartRefresher::Show(const PlotModel& model) {
    if (model.Revision() == m_shownRevision)
        return false;
    bool changed = false;
    const int seriesCount = std::min(model.SeriesCount(), static_cast<int>(m_chart.series.size()));
    for (int k = 0; k < seriesCount; ++k) {
        const auto index = static_cast<std::size_t>(k);
        const std::uint64_t revision = model.SeriesRevision(k);
        if (revision == m_shownSeries[index])
            continue;
        const std::vector<std::int32_t>& values = model.Values(k);
        m_shownSeries[index] = revision;
        // A series that would show the same (a device repeating itself, an empty series
        // cleared again) is neither filled nor drawn again.
        if (values == m_shownValues[index])
            continue;
        m_shownValues[index] = values;
        changed = true;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(values.size()));
        for (std::size_t x = 0; x < values.size(); ++x)
            points.append(QPointF(static_cast<double>(x), values[x]));
        m_chart.series[index]->replace(points);
    }
    const AxisRange valueRange = m_valueRange;
    const AxisRange indexRange = m_indexRange;
    ShowValueAxis(model);
    ShowIndexAxis(model);
    m_shownRevision = model.Revision();
    return changed || valueRange != m_valueRange || indexRange != m_indexRange;
}

void ChartRefresher::RestoreAxes() {
    SetWholeNumberRange(m_chart.valueAxis, m_valueRange.low, m_valueRange.high);
    SetWholeNumberRange(m_chart.indexAxis, m_indexRange.low, m_indexRange.high);
}

// A range the axis can draw: an equal pair would give the axis no height.
void ChartRefresher::SetValueRange(double low, double high) {
    if (low == high) {
        low -= 1;
        high += 1;
    }
    m_valueRange = {low, high};
    SetWholeNumberRange(m_chart.valueAxis, low, high);
}

void ChartRefresher::ShowValueAxis(const PlotModel& model) {
    const PlotModel::ValueAxis& axis = model.Axis();
    if (!axis.automatic) {
        SetValueRange(axis.low, axis.high);
        return;
    }
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    for (int k = 0; k < model.SeriesCount(); ++k) {
        for (std::int32_t value : model.Values(k)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    // With no data there is nothing to follow; the axis stays as it is.
    if (low <= high)
        SetValueRange(low, high);
}

void ChartRefresher::ShowIndexAxis(const PlotModel& model) {
    std::size_t points = 0;
    for (int k = 0; k < model.SeriesCount(); ++k)
        points = std::max(points, model.Values(k).size());
    m_indexRange = {0, points > 2 ? static_cast<double>(points - 1) : 1.0};
    SetWholeNumberRange(m_chart.indexAxis, m_indexRange.low, m_indexRange.high);
}
