// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/framing/frame_log.h"

#include "exchange/framing/byte_stuffing.h"

FrameLog::FrameLog(std::size_t budget) : m_frames(budget) {
    Restart();
}

void FrameLog::SetFraming(const DirectionFraming& received, const DirectionFraming& sent,
                          const TrafficLog& blocks) {
    m_directions[0].choice = received;
    m_directions[1].choice = sent;
    m_synced = 0;
    m_clears = blocks.Clears();
    Restart();
    Sync(blocks);
}

bool FrameLog::Cutting() const {
    for (const Direction& direction : m_directions) {
        if (direction.choice.framing.kind != FramingKind::Blocks)
            return true;
    }
    return false;
}

void FrameLog::Restart() {
    m_frames.Clear();
    m_marks.clear();
    for (Direction& direction : m_directions) {
        direction.framer = MakeFramer(direction.choice.framing);
        direction.frames = 0;
    }
}

void FrameLog::Sync(const TrafficLog& blocks) {
    if (blocks.Clears() != m_clears) {
        m_clears = blocks.Clears();
        m_synced = 0;
        Restart();
    }
    const std::uint64_t first = blocks.Dropped();
    const std::uint64_t end = first + blocks.Size();
    for (std::uint64_t serial = std::max(m_synced, first); serial < end; ++serial) {
        const auto index = static_cast<std::size_t>(serial - first);
        const TrafficLog::Row& row = blocks.At(index);
        // A frame the line's quiet ended comes before the block that ended the quiet, whichever
        // direction that block went.
        Flush(row.monotonicUs);
        const std::size_t side = Index(row.direction);
        m_out.clear();
        m_directions[side].framer->Feed(blocks.Bytes(index), row.monotonicUs, m_out);
        m_wallOffset[side] = row.wallUs - row.monotonicUs;
        Add(row.direction, m_wallOffset[side]);
    }
    m_synced = end;
}

void FrameLog::Flush(std::int64_t nowUs) {
    for (const TrafficDirection direction : {TrafficDirection::Received, TrafficDirection::Sent}) {
        m_out.clear();
        m_directions[Index(direction)].framer->Flush(nowUs, m_out);
        Add(direction, m_wallOffset[Index(direction)]);
    }
}

void FrameLog::Finish() {
    for (const TrafficDirection direction : {TrafficDirection::Received, TrafficDirection::Sent}) {
        m_out.clear();
        m_directions[Index(direction)].framer->Finish(m_out);
        Add(direction, m_wallOffset[Index(direction)]);
    }
}

void FrameLog::Add(TrafficDirection direction, std::int64_t wallMinusMonotonicUs) {
    Direction& side = m_directions[Index(direction)];
    for (const Frame& frame : m_out) {
        m_frames.Append(
            {direction, ++side.frames, frame.time + wallMinusMonotonicUs, frame.time, frame.bytes});
        const Verdict verdict = FrameVerdict(side.choice.framing, frame, side.choice.check);
        m_marks.push_back({frame.gap, frame.flags, verdict});
        // The frames log keeps the newest rows within its budget: the marks follow it.
        while (m_marks.size() > m_frames.Size())
            m_marks.pop_front();
    }
}

FrameDecoding FrameLog::Decode(std::size_t row) const {
    const TrafficLog::Row& shown = m_frames.At(row);
    const DirectionFraming& choice = FramingOf(shown.direction);
    Frame frame;
    const std::span<const std::uint8_t> bytes = m_frames.Bytes(row);
    frame.bytes.assign(bytes.begin(), bytes.end());
    frame.flags = m_marks[row].flags;
    if (choice.framing.kind == FramingKind::Slip)
        frame.payload = SlipDecode(frame.bytes).payload;
    else if (choice.framing.kind == FramingKind::Cobs)
        frame.payload = CobsDecode(frame.bytes).payload;
    return DecodeFrame(choice.framing, frame, choice.check);
}
