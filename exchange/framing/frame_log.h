// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The traffic log cut into protocol frames: each direction's blocks go through that direction's
// framer, and every frame becomes a row of a log of its own, numbered per direction from 1, with
// the times of the block that brought its first byte. Beside each row it keeps what the row
// needs to be shown and filtered without cutting again: the gap before it, what the framer
// found and the check's verdict; the Decoded text is made when a row is shown.
//
// It follows a log of blocks as the traffic log's table does: Sync() frames the blocks appended
// since the last call and starts again when that log was cleared, so a new framing re-cuts what
// the log holds. Main thread; plain C++.

#include "exchange/framing/frame_decoder.h"
#include "exchange/framing/framer.h"
#include "exchange/traffic_log.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

// A direction's framing and the trailing check its frames carry, if the framing's protocol has
// no check of its own.
struct DirectionFraming {
    Framing framing;
    std::optional<TrailingCheck> check;
    bool operator==(const DirectionFraming&) const = default;
};

struct FrameMark {
    std::optional<std::int64_t> gapUs; // see Frame::gap
    unsigned flags = 0;                // FrameFlag bits
    Verdict verdict = Verdict::NotApplicable;
};

class FrameLog {
public:
    explicit FrameLog(std::size_t budget = TrafficLog::DefaultBudget);

    // Sets both directions' framing and cuts the log of blocks again with it.
    void SetFraming(const DirectionFraming& received, const DirectionFraming& sent,
                    const TrafficLog& blocks);
    const DirectionFraming& FramingOf(TrafficDirection direction) const {
        return m_directions[Index(direction)].choice;
    }
    // Whether either direction is cut otherwise than into its blocks.
    bool Cutting() const;

    // Frames the blocks appended to `blocks` since the last call, in the order they came: a
    // frame is a row once the block that completes it came, or a block of either direction came
    // a gap after its last one. After `blocks` was cleared the frames go too, and so does what
    // the framers held.
    void Sync(const TrafficLog& blocks);
    // No block came up to `nowUs` (on the blocks' monotonic clock): idle-gap framing hands out
    // the frame it holds once the line has been quiet that long.
    void Flush(std::int64_t nowUs);
    // The stream ended (the port closed, a replay ran out): the frames held come out.
    void Finish();

    const TrafficLog& Frames() const { return m_frames; }
    const FrameMark& Mark(std::size_t row) const { return m_marks[row]; }
    // The Decoded column of a row: the protocol's decoding or the check, and what the framer
    // found.
    FrameDecoding Decode(std::size_t row) const;

private:
    struct Direction {
        DirectionFraming choice;
        std::unique_ptr<Framer> framer;
        std::uint64_t frames = 0; // numbered so far
    };
    static std::size_t Index(TrafficDirection direction) {
        return direction == TrafficDirection::Received ? 0 : 1;
    }
    void Restart();
    // Adds the frames a framer handed out; wall-clock times follow the block's offset between
    // the two clocks.
    void Add(TrafficDirection direction, std::int64_t wallMinusMonotonicUs);

    TrafficLog m_frames;
    std::deque<FrameMark> m_marks; // one per row of m_frames
    std::array<Direction, 2> m_directions;
    std::vector<Frame> m_out;
    std::int64_t m_wallOffset[2] = {0, 0};
    std::uint64_t m_clears = 0; // the block log's clears when last synced
    std::uint64_t m_synced = 0; // block rows framed, counted since that log began
};
