// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/framing/framer.h"

#include "exchange/framing/byte_stuffing.h"

#include <algorithm>

namespace {

constexpr unsigned Flag(FrameFlag flag) {
    return static_cast<unsigned>(flag);
}

// The bytes of the frame being gathered, with the time of each block that brought some of them,
// so that a frame cut anywhere knows the block of its first and of its last byte.
class Pending {
public:
    void Push(std::uint8_t byte, std::int64_t time) {
        if (m_marks.empty() || m_marks.back().time != time)
            m_marks.push_back({m_bytes.size(), time});
        m_bytes.push_back(byte);
    }
    std::size_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    std::uint8_t At(std::size_t i) const { return m_bytes[i]; }
    bool EndsWith(const std::vector<std::uint8_t>& tail) const {
        // Asked at every byte: the last byte alone mostly answers, without a call to compare.
        return !tail.empty() && tail.size() <= m_bytes.size() && m_bytes.back() == tail.back() &&
               std::equal(tail.begin(), tail.end(), m_bytes.end() - std::ptrdiff_t(tail.size()));
    }

    // The first n bytes (1 to Size()) as a frame; the rest stays.
    Frame Take(std::size_t n, unsigned flags, std::optional<std::int64_t>& lastEnd) {
        Frame frame;
        frame.bytes.assign(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(n));
        frame.time = m_marks.front().time;
        frame.flags = flags;
        if (lastEnd)
            frame.gap = frame.time - *lastEnd;
        // The block of byte n - 1 is the last mark at or before it.
        const auto after = std::upper_bound(
            m_marks.begin(), m_marks.end(), n - 1,
            [](std::size_t offset, const Mark& mark) { return offset < mark.offset; });
        const auto last = after - 1;
        lastEnd = last->time;
        if (n == m_bytes.size()) {
            m_bytes.clear();
            m_marks.clear();
        } else {
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(n));
            // The block of byte n goes on bringing the first of the rest.
            const auto keep = (after != m_marks.end() && after->offset == n) ? after : last;
            m_marks.erase(m_marks.begin(), keep);
            for (auto& mark : m_marks)
                mark.offset = mark.offset > n ? mark.offset - n : 0;
        }
        return frame;
    }

private:
    struct Mark {
        std::size_t offset; // of the block's first byte in m_bytes
        std::int64_t time;
    };
    std::vector<std::uint8_t> m_bytes;
    std::vector<Mark> m_marks;
};

// What every kind shares: the pending bytes, the bound and the end of the previous frame.
class FramerBase : public Framer {
public:
    explicit FramerBase(std::size_t bound) : m_bound(std::max<std::size_t>(bound, 1)) {}

    void Feed(std::span<const std::uint8_t> block, std::int64_t time,
              std::vector<Frame>& out) override {
        if (block.empty())
            return;
        BlockArrives(time, out);
        for (const std::uint8_t byte : block) {
            m_pending.Push(byte, time);
            ByteArrived(byte, out);
        }
        BlockEnded(out);
    }
    void Flush(std::int64_t, std::vector<Frame>&) override {}
    void Finish(std::vector<Frame>& out) override {
        if (!m_pending.Empty())
            Emit(m_pending.Size(), FinishFlags(), out);
    }

protected:
    virtual void BlockArrives(std::int64_t, std::vector<Frame>&) {}
    virtual void ByteArrived(std::uint8_t byte, std::vector<Frame>& out) = 0;
    virtual void BlockEnded(std::vector<Frame>&) {}
    virtual unsigned FinishFlags() const { return Flag(FrameFlag::Incomplete); }
    // Fills in what a kind reads from a frame's bytes (the decoded payload).
    virtual void Complete(Frame&) const {}

    void Emit(std::size_t n, unsigned flags, std::vector<Frame>& out) {
        out.push_back(m_pending.Take(n, flags, m_lastEnd));
        Complete(out.back());
    }
    // Cuts the pending bytes at the bound; true if it did.
    bool CutAtBound(std::vector<Frame>& out, unsigned flags = 0) {
        if (m_pending.Size() < m_bound)
            return false;
        Emit(m_pending.Size(), flags | Flag(FrameFlag::Cut), out);
        return true;
    }

    Pending m_pending;

private:
    std::size_t m_bound;
    std::optional<std::int64_t> m_lastEnd;
};

class BlockFramer final : public FramerBase {
public:
    using FramerBase::FramerBase;

private:
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override { CutAtBound(out); }
    void BlockEnded(std::vector<Frame>& out) override {
        if (!m_pending.Empty())
            Emit(m_pending.Size(), 0, out);
    }
};

class GapFramer final : public FramerBase {
public:
    GapFramer(std::size_t bound, std::int64_t gap)
        : FramerBase(bound), m_gap(std::max<std::int64_t>(gap, 1)) {}

    void Flush(std::int64_t now, std::vector<Frame>& out) override {
        if (!m_pending.Empty() && now - m_last >= m_gap)
            Emit(m_pending.Size(), 0, out);
    }

private:
    void BlockArrives(std::int64_t time, std::vector<Frame>& out) override {
        Flush(time, out);
        m_last = time;
    }
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override { CutAtBound(out); }
    // The end of the stream is as good as a silence.
    unsigned FinishFlags() const override { return 0; }

    std::int64_t m_gap;
    std::int64_t m_last = 0;
};

class EndFramer final : public FramerBase {
public:
    EndFramer(std::size_t bound, std::vector<std::uint8_t> end)
        : FramerBase(bound), m_end(std::move(end)) {}

private:
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override {
        if (m_pending.EndsWith(m_end))
            Emit(m_pending.Size(), 0, out);
        else
            CutAtBound(out);
    }

    std::vector<std::uint8_t> m_end;
};

class StartEndFramer final : public FramerBase {
public:
    StartEndFramer(std::size_t bound, std::vector<std::uint8_t> start,
                   std::vector<std::uint8_t> end)
        : FramerBase(bound), m_start(std::move(start)), m_end(std::move(end)) {}

private:
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override {
        const std::size_t size = m_pending.Size();
        if (!m_inside) {
            if (!m_pending.EndsWith(m_start)) {
                CutAtBound(out, Flag(FrameFlag::Stray));
                return;
            }
            if (size > m_start.size())
                Emit(size - m_start.size(), Flag(FrameFlag::Stray), out);
            m_inside = true;
            m_opening = m_start.size();
        } else if (size >= m_opening + m_end.size() && m_pending.EndsWith(m_end)) {
            Emit(size, 0, out);
            m_inside = false;
            return;
        } else if (m_start != m_end && size > m_opening && m_pending.EndsWith(m_start)) {
            // A new start before the end: the frame so far was broken off.
            if (size > m_start.size())
                Emit(size - m_start.size(), Flag(FrameFlag::Incomplete), out);
            m_opening = m_start.size();
        }
        if (CutAtBound(out))
            m_opening = 0; // the rest of the frame, which has no start of its own
    }
    unsigned FinishFlags() const override {
        return Flag(m_inside ? FrameFlag::Incomplete : FrameFlag::Stray);
    }

    std::vector<std::uint8_t> m_start, m_end;
    bool m_inside = false;
    std::size_t m_opening = 0; // how many bytes of the pending frame are its start delimiter
};

class FixedFramer final : public FramerBase {
public:
    FixedFramer(std::size_t bound, std::size_t length)
        : FramerBase(bound), m_length(std::max<std::size_t>(length, 1)) {}

private:
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override {
        if (m_pending.Size() == m_length)
            Emit(m_length, 0, out);
        else
            CutAtBound(out);
    }

    std::size_t m_length;
};

class LengthFramer final : public FramerBase {
public:
    explicit LengthFramer(const Framing& chosen) : FramerBase(chosen.bound), m_framing(chosen) {
        m_framing.lengthSize = std::clamp(m_framing.lengthSize, 1, 4);
    }

private:
    void ByteArrived(std::uint8_t, std::vector<Frame>& out) override {
        const std::size_t size = m_pending.Size();
        const std::size_t header = m_framing.lengthOffset + std::size_t(m_framing.lengthSize);
        if (!m_total && size == header) {
            const std::int64_t total = FrameLength(header);
            if (total < std::int64_t(header)) {
                Emit(size, Flag(FrameFlag::BadEncoding), out);
                return;
            }
            m_total = total;
        }
        if (m_total && std::int64_t(size) == *m_total) {
            Emit(size, 0, out);
            m_total.reset();
        } else if (CutAtBound(out)) {
            m_total.reset(); // a frame over the bound: the next byte is read as a new frame
        }
    }

    // The whole frame's length as the field gives it.
    std::int64_t FrameLength(std::size_t header) const {
        std::int64_t value = 0;
        for (int i = 0; i < m_framing.lengthSize; ++i) {
            const int index =
                m_framing.lengthOrder == ByteOrder::HighFirst ? i : m_framing.lengthSize - 1 - i;
            value = value * 256 + m_pending.At(m_framing.lengthOffset + std::size_t(index));
        }
        if (m_framing.lengthCounts == LengthCounts::AfterField)
            value += std::int64_t(header);
        return value + m_framing.lengthAdjust;
    }

    Framing m_framing;
    std::optional<std::int64_t> m_total;
};

// SLIP and COBS: a frame ends at its delimiter byte; delimiters before any other byte belong to
// the frame they precede (senders put one first to flush the line's noise).
class StuffedFramer final : public FramerBase {
public:
    StuffedFramer(std::size_t bound, FramingKind kind)
        : FramerBase(bound), m_kind(kind), m_delimiter(kind == FramingKind::Slip ? slip::End : 0) {}

private:
    void ByteArrived(std::uint8_t byte, std::vector<Frame>& out) override {
        if (byte != m_delimiter)
            m_content = true;
        else if (m_content) {
            Emit(m_pending.Size(), 0, out);
            m_content = false;
            return;
        }
        if (CutAtBound(out))
            m_content = false;
    }
    void Complete(Frame& frame) const override {
        auto decoded =
            m_kind == FramingKind::Slip ? SlipDecode(frame.bytes) : CobsDecode(frame.bytes);
        frame.payload = std::move(decoded.payload);
        if (!decoded.wellFormed)
            frame.flags |= Flag(FrameFlag::BadEncoding);
    }

    FramingKind m_kind;
    std::uint8_t m_delimiter;
    bool m_content = false; // the pending frame holds a byte other than the delimiter
};

} // namespace

std::unique_ptr<Framer> MakeFramer(const Framing& chosen) {
    switch (chosen.kind) {
    case FramingKind::Blocks:
        break;
    case FramingKind::IdleGap:
    case FramingKind::ModbusRtu:
        return std::make_unique<GapFramer>(chosen.bound, chosen.gapMicroseconds);
    case FramingKind::Nmea:
    case FramingKind::EndDelimiter:
        return std::make_unique<EndFramer>(chosen.bound, chosen.end);
    case FramingKind::ModbusAscii:
    case FramingKind::StartEndDelimiters:
        return std::make_unique<StartEndFramer>(chosen.bound, chosen.start, chosen.end);
    case FramingKind::FixedLength:
        return std::make_unique<FixedFramer>(chosen.bound, chosen.fixedLength);
    case FramingKind::LengthField:
        return std::make_unique<LengthFramer>(chosen);
    case FramingKind::Slip:
    case FramingKind::Cobs:
        return std::make_unique<StuffedFramer>(chosen.bound, chosen.kind);
    }
    return std::make_unique<BlockFramer>(chosen.bound);
}
