// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/pattern_set_matcher.h"

#include <algorithm>

namespace {

using Word = std::uint64_t;

std::size_t ItemMaxBytes(const PatternItem& item) {
    return item.kind == PatternItem::Kind::Run ? item.maxRun : 1;
}

bool Test(const Word* bits, std::size_t bit) {
    return (bits[bit / 64] >> (bit % 64)) & 1;
}

// The lowest set bit from lo to hi, or hi + 1 when none is.
std::size_t LowestSet(const Word* bits, std::size_t lo, std::size_t hi) {
    for (std::size_t bit = lo; bit <= hi;) {
        const Word word = bits[bit / 64] >> (bit % 64);
        if (word != 0)
            return std::min(hi + 1, bit + static_cast<std::size_t>(__builtin_ctzll(word)));
        bit = (bit / 64 + 1) * 64;
    }
    return hi + 1;
}

void SetRange(Word* bits, std::size_t lo, std::size_t hi) {
    for (std::size_t bit = lo; bit <= hi;) {
        const std::size_t inWord = std::min<std::size_t>(64 - bit % 64, hi - bit + 1);
        const Word ones = inWord == 64 ? ~Word{0} : (Word{1} << inWord) - 1;
        bits[bit / 64] |= ones << (bit % 64);
        bit += inWord;
    }
}

} // namespace

PatternSetMatcher::PatternSetMatcher(std::vector<AnswerPattern> patterns)
    : m_patterns(std::move(patterns)), m_active(m_patterns.size(), true),
      m_seen(m_patterns.size(), 0) {
    std::size_t words = 0;
    for (std::size_t k = 0; k < m_patterns.size(); ++k) {
        const AnswerPattern& pattern = m_patterns[k];
        Slot slot{words, pattern.MaxBytes() / 64 + 1, pattern.MaxBytes(), {}};
        std::size_t position = 1;
        for (const PatternItem& item : pattern.Items()) {
            if (item.kind == PatternItem::Kind::Run)
                slot.runs.push_back({position, position + item.maxRun - 1});
            position += ItemMaxBytes(item);
        }
        words += slot.words;
        m_slots.push_back(std::move(slot));
        m_lookBack = std::max(m_lookBack, pattern.MaxBytes());
        const PatternItem& first = pattern.Items().front();
        for (unsigned byte = 0; byte < 256; ++byte)
            if (first.kind != PatternItem::Kind::Byte || first.byte == byte)
                m_firstTakes[byte].push_back(static_cast<std::uint32_t>(k));
    }
    // Mask 0 serves every byte no pattern names.
    std::fill(std::begin(m_acceptsOf), std::end(m_acceptsOf), 0);
    m_accepts.assign(1, std::vector<Word>(words, 0));
    for (const AnswerPattern& pattern : m_patterns)
        for (const PatternItem& item : pattern.Items())
            if (item.kind == PatternItem::Kind::Byte && m_acceptsOf[item.byte] == 0) {
                m_acceptsOf[item.byte] = static_cast<std::uint16_t>(m_accepts.size());
                m_accepts.push_back(std::vector<Word>(words, 0));
            }
    for (std::size_t k = 0; k < m_patterns.size(); ++k) {
        std::size_t bit = m_slots[k].offset * 64 + 1;
        for (const PatternItem& item : m_patterns[k].Items()) {
            for (std::size_t i = 0; i < ItemMaxBytes(item); ++i, ++bit) {
                const Word mask = Word{1} << (bit % 64);
                if (item.kind == PatternItem::Kind::Byte)
                    m_accepts[m_acceptsOf[item.byte]][bit / 64] |= mask;
                else
                    for (std::vector<Word>& accepts : m_accepts)
                        accepts[bit / 64] |= mask;
            }
        }
    }
    m_state.assign(words, 0);
    Reset();
}

void PatternSetMatcher::Close(const Slot& slot, Word* bits) const {
    // A run's bytes may be fewer than its bound: from the first state a run reaches, every
    // later state of the run is reached too.
    for (const RunBits& run : slot.runs) {
        const std::size_t lowest = LowestSet(bits, run.first - 1, run.last);
        if (lowest < run.last)
            SetRange(bits, lowest + 1, run.last);
    }
}

void PatternSetMatcher::Restart(std::size_t pattern) {
    const Slot& slot = m_slots[pattern];
    Word* bits = m_state.data() + slot.offset;
    std::fill(bits, bits + slot.words, 0);
    if (!m_active[pattern])
        return;
    bits[0] = 1;
    Close(slot, bits);
}

bool PatternSetMatcher::Step(std::size_t pattern, Word* bits, std::uint8_t byte, bool start) const {
    const Slot& slot = m_slots[pattern];
    const Word* accepts = m_accepts[m_acceptsOf[byte]].data() + slot.offset;
    Word carry = 0, progress = 0;
    for (std::size_t i = 0; i < slot.words; ++i) {
        const Word word = bits[i];
        bits[i] = ((word << 1) | carry) & accepts[i];
        carry = word >> 63;
        progress |= bits[i];
    }
    if (start)
        bits[0] |= 1;
    if (!slot.runs.empty()) {
        Close(slot, bits);
        progress = bits[0] & ~Word{1};
        for (std::size_t i = 1; i < slot.words; ++i)
            progress |= bits[i];
    }
    return progress != 0;
}

void PatternSetMatcher::SetActive(std::size_t pattern, bool active) {
    if (m_active[pattern] == active)
        return;
    m_active[pattern] = active;
    Restart(pattern);
    std::erase(m_live, pattern);
}

void PatternSetMatcher::Reset() {
    for (std::size_t k = 0; k < m_patterns.size(); ++k)
        Restart(k);
    m_live.clear();
    m_history.clear();
}

std::vector<std::size_t>
PatternSetMatcher::WholeMatches(std::span<const std::uint8_t> frame) const {
    if (frame.empty() || frame.size() > m_lookBack)
        return {};
    // Anchored at the frame's first byte: each pattern that takes it gets bits of its own here,
    // and no pattern starts again after it.
    struct Candidate {
        std::size_t pattern;
        std::size_t offset;
    };
    std::vector<Candidate> candidates;
    std::size_t words = 0;
    for (const std::uint32_t k : m_firstTakes[frame[0]]) {
        const AnswerPattern& pattern = m_patterns[k];
        if (m_active[k] && frame.size() >= pattern.MinBytes() &&
            frame.size() <= pattern.MaxBytes()) {
            candidates.push_back({k, words});
            words += m_slots[k].words;
        }
    }
    std::vector<Word> bits(words, 0);
    for (const Candidate& candidate : candidates) {
        bits[candidate.offset] = 1;
        Close(m_slots[candidate.pattern], bits.data() + candidate.offset);
    }
    for (const std::uint8_t byte : frame) {
        std::erase_if(candidates, [&](const Candidate& candidate) {
            return !Step(candidate.pattern, bits.data() + candidate.offset, byte, false);
        });
        if (candidates.empty())
            return {};
    }
    std::vector<std::size_t> matching;
    for (const Candidate& candidate : candidates)
        if (Test(bits.data() + candidate.offset, m_slots[candidate.pattern].endBit))
            matching.push_back(candidate.pattern);
    std::sort(matching.begin(), matching.end());
    return matching;
}

void PatternSetMatcher::Feed(std::span<const std::uint8_t> block,
                             const std::function<bool(const Ending&)>& take) {
    std::size_t since = 0; // the block's first byte not yet kept in the history
    for (std::size_t at = 0; at < block.size(); ++at) {
        const std::uint8_t byte = block[at];
        ++m_bytes;
        m_next.clear();
        m_ending.clear();
        const auto advance = [&](std::size_t k) {
            m_seen[k] = m_bytes;
            Word* bits = m_state.data() + m_slots[k].offset;
            if (Step(k, bits, byte, true))
                m_next.push_back(k);
            if (Test(bits, m_slots[k].endBit))
                m_ending.push_back(k);
        };
        for (const std::size_t k : m_live)
            advance(k);
        for (const std::uint32_t k : m_firstTakes[byte])
            if (m_active[k] && m_seen[k] != m_bytes)
                advance(k);
        m_live.swap(m_next);
        if (m_ending.empty())
            continue;
        std::sort(m_ending.begin(), m_ending.end());
        Keep(block.subspan(since, at + 1 - since));
        since = at + 1;
        const std::span<const std::uint8_t> window =
            std::span<const std::uint8_t>(m_history).last(std::min(m_history.size(), m_lookBack));
        if (take({at + 1, m_ending, window})) {
            for (const std::size_t k : m_live)
                Restart(k);
            for (const std::size_t k : m_ending)
                Restart(k);
            m_live.clear();
            m_history.clear();
        }
    }
    Keep(block.subspan(since));
}

void PatternSetMatcher::Keep(std::span<const std::uint8_t> bytes) {
    m_history.insert(m_history.end(), bytes.begin(), bytes.end());
    // Trimmed only when twice the look-back, so that keeping costs little per byte.
    if (m_history.size() > 2 * m_lookBack)
        m_history.erase(m_history.begin(),
                        m_history.end() - static_cast<std::ptrdiff_t>(m_lookBack));
}

std::vector<std::uint8_t> PatternSetMatcher::MatchIn(std::size_t pattern,
                                                     std::span<const std::uint8_t> window) const {
    const AnswerPattern& chosen = m_patterns[pattern];
    const std::span<const std::uint8_t> last =
        window.last(std::min(window.size(), chosen.MaxBytes()));
    const std::size_t start = chosen.EarliestStartEndingAt(last).value_or(0);
    return {last.begin() + static_cast<std::ptrdiff_t>(start), last.end()};
}
