// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

// The parts of the chart the waveform display drives.
struct WaveChart {
    std::vector<QLineSeries*> series; // Series1..SeriesN of the build
    QValueAxis* valueAxis;            // left
    QValueAxis* indexAxis;            // bottom: the point index
};

// Series1..Series8 in order: red, green, lime, blue, black, aqua, fuchsia, yellow.
QColor SeriesColour(int index);

// Turns the view's chart into the waveform chart: a white back wall, the value axis on the left
// and the index axis below, seriesCount line series (Series1..) in their colours with lineWidth,
// no point markers or value marks, no antialiasing or animation. The chart keeps its title.
// Every series stays shown for the whole run.
WaveChart SetUpWaveChart(QChartView& view, int seriesCount, int lineWidth);

// Shows [low, high] on an axis with whole-number labels: ticks at multiples of 1, 2 or 5 times a
// power of ten, at most about six of them, so that no two labels read the same.
void SetWholeNumberRange(QValueAxis* axis, double low, double high);
