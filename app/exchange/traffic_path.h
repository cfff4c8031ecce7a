// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/traffic_block.h"

#include <QString>

#include <cstdint>

class BlockTip;
class CaptureReplay;
class CaptureWriter;
class TComm;
class TForm1;
class TrafficLog;
class TrafficLogWindow;
class WaveDisplay;
struct CaptureRecord;

// The one way every block of the line's traffic goes, received or sent, from the port or from a
// capture being replayed. A received block goes to the Receive Data Area, R and the chart
// (Comm1ReceiveData) and to the area's tooltip; every block goes to the traffic log; a block
// from the port also goes to a running capture (a replayed one is not recorded again). The block
// comes as a value with its number and times, so that nothing reads them back from the port.
// Main thread.
class TrafficPath {
public:
    TrafficPath(TForm1& form, WaveDisplay& display, BlockTip& tip, CaptureWriter& capture,
                TrafficLog& log, TrafficLogWindow& logWindow);

    // A new session: Open COM opened the port, or a replay began. The log starts empty and
    // sends count from 1 again. A port that opens again by itself (a changed setting, a device
    // back after an unplug) goes on with the same session.
    void Begin();
    // A replay began: Begin(), and the log cuts frames by the blocks' recorded times alone.
    void BeginReplay();
    // The stream ended (Close COM, a replay ran out or failed): the log's frames held come out.
    void End();

    // A block from the port: a received block as the port numbered and stamped it, or a Send
    // Data run as it was queued, which is numbered here, from 1 since Begin(). A run of no
    // bytes sent nothing and leaves no row. Throws what showing the block throws (a user range
    // that does not convert), after the tooltip, the capture and the log have it.
    void Pass(const TrafficBlock& block);
    // The block the port has just received (the port's OnReceiveData), with the number and time
    // the port gave it.
    void PassReceived(const TComm& comm, const std::uint8_t* buffer, std::uint16_t length);
    // A line of the capture being replayed, its number among those of its direction played: its
    // recorded wall-clock time, and on the monotonic clock the replay's start plus its recorded
    // seconds, so that the gaps are the recorded ones at any speed.
    void PassReplayed(const CaptureRecord& line, std::uint64_t number, const CaptureReplay& replay);

    // What goes to Pass(), for the handlers that send.
    TrafficHandOver HandOver();
    // The number of the last send passed since Begin(): the row a send just handed over has.
    std::uint64_t LastSend() const { return m_sends; }

private:
    void Route(const TrafficBlock& block, const QString& replayedFrom);

    TForm1& m_form;
    WaveDisplay& m_display;
    BlockTip& m_tip;
    CaptureWriter& m_capture;
    TrafficLog& m_log;
    TrafficLogWindow& m_logWindow;
    std::uint64_t m_sends = 0; // Send Data runs since Begin()
};
