// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/traffic_path.h"

#include "app/exchange/block_tip.h"
#include "app/exchange/receive_data.h"
#include "app/exchange/traffic_log_window.h"
#include "app/form1.h"
#include "exchange/capture_replay.h"
#include "exchange/capture_writer.h"
#include "exchange/traffic_log.h"
#include "serial/comm.h"

TrafficPath::TrafficPath(TForm1& form, WaveDisplay& display, BlockTip& tip, CaptureWriter& capture,
                         TrafficLog& log, TrafficLogWindow& logWindow)
    : m_form(form), m_display(display), m_tip(tip), m_capture(capture), m_log(log),
      m_logWindow(logWindow) {}

namespace {

// Start, data, parity and stop bits: one and a half stop bits take the time of two.
LineTiming LineTimingOf(const TComm& comm) {
    static constexpr int DataBits[] = {5, 6, 7, 8};
    return {comm.BaudRate(), 1 + DataBits[static_cast<int>(comm.ByteSize())] +
                                 (comm.Parity() == TParity::None ? 0 : 1) +
                                 (comm.StopBits() == TStopBits::_1 ? 1 : 2)};
}

} // namespace

void TrafficPath::Begin() {
    m_log.Clear();
    m_sends = 0;
    m_logWindow.ClearNotes();
    m_logWindow.SetLive(true);
    m_logWindow.SetLineTiming(LineTimingOf(m_form.Comm1));
    m_logWindow.LogChanged();
}

void TrafficPath::BeginReplay() {
    Begin();
    m_logWindow.SetLive(false);
}

void TrafficPath::End() {
    m_logWindow.StreamEnded();
}

void TrafficPath::Pass(const TrafficBlock& block) {
    if (block.direction == TrafficDirection::Sent) {
        if (block.bytes.empty())
            return;
        TrafficBlock numbered = block;
        numbered.number = ++m_sends;
        return Route(numbered, QString());
    }
    Route(block, QString());
}

void TrafficPath::PassReceived(const TComm& comm, const std::uint8_t* buffer,
                               std::uint16_t length) {
    const ReceivedBlock& block = comm.LastReceivedBlock();
    Pass({TrafficDirection::Received,
          block.number,
          block.time.wallUs,
          block.time.monotonicUs,
          {buffer, length}});
}

void TrafficPath::PassReplayed(const CaptureRecord& line, std::uint64_t number,
                               const CaptureReplay& replay) {
    Route({line.direction, number, line.wallUs, replay.StartedUs() + line.sinceStartUs, line.bytes},
          replay.FileName());
}

TrafficHandOver TrafficPath::HandOver() {
    return [this](const TrafficBlock& block) { Pass(block); };
}

void TrafficPath::Route(const TrafficBlock& block, const QString& replayedFrom) {
    const bool received = block.direction == TrafficDirection::Received;
    if (replayedFrom.isEmpty())
        m_capture.Add(block.direction, block.wallUs, block.monotonicUs, block.bytes.data(),
                      block.bytes.size());
    m_log.Append(block);
    m_logWindow.LogChanged();
    if (!received)
        return;
    m_tip.Shown(block, replayedFrom);
    // Last, as it may throw: a block the window cannot show is still recorded.
    Comm1ReceiveData(m_form, m_display, block.bytes.data(),
                     static_cast<std::uint16_t>(block.bytes.size()));
}
