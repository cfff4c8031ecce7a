// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/pattern_set_matcher.h"

#include <algorithm>

namespace {

using Word = std::uint64_t;

std::size_t ItemMaxBytes(const PatternItem& item) {
    return item.kind == PatternItem::Kind::Run ? item.maxRun : 1;
}

bool Test(const std::vector<Word>& bits, std::size_t bit) {
    return (bits[bit / 64] >> (bit % 64)) & 1;
}

void Set(std::vector<Word>& bits, std::size_t bit, bool value) {
    const Word mask = Word{1} << (bit % 64);
    bits[bit / 64] = value ? bits[bit / 64] | mask : bits[bit / 64] & ~mask;
}

// The lowest set bit from lo to hi, or hi + 1 when none is.
std::size_t LowestSet(const std::vector<Word>& bits, std::size_t lo, std::size_t hi) {
    for (std::size_t bit = lo; bit <= hi;) {
        const Word word = bits[bit / 64] >> (bit % 64);
        if (word != 0)
            return std::min(hi + 1, bit + static_cast<std::size_t>(__builtin_ctzll(word)));
        bit = (bit / 64 + 1) * 64;
    }
    return hi + 1;
}

// Sets or clears the bits from lo to hi.
void FillRange(std::vector<Word>& bits, std::size_t lo, std::size_t hi, bool value) {
    for (std::size_t bit = lo; bit <= hi;) {
        const std::size_t inWord = std::min<std::size_t>(64 - bit % 64, hi - bit + 1);
        const Word ones = inWord == 64 ? ~Word{0} : (Word{1} << inWord) - 1;
        Word& word = bits[bit / 64];
        word = value ? word | ones << (bit % 64) : word & ~(ones << (bit % 64));
        bit += inWord;
    }
}

} // namespace

PatternSetMatcher::PatternSetMatcher(std::vector<AnswerPattern> patterns)
    : m_patterns(std::move(patterns)), m_active(m_patterns.size(), true) {
    std::size_t bits = 0;
    for (const AnswerPattern& pattern : m_patterns) {
        m_base.push_back(bits);
        bits += pattern.MaxBytes() + 1;
        m_lookBack = std::max(m_lookBack, pattern.MaxBytes());
    }
    const std::size_t words = std::max<std::size_t>(1, (bits + 63) / 64);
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
        std::size_t position = m_base[k] + 1;
        for (const PatternItem& item : m_patterns[k].Items()) {
            const std::size_t count = ItemMaxBytes(item);
            for (std::size_t bit = position; bit < position + count; ++bit) {
                if (item.kind == PatternItem::Kind::Byte)
                    Set(m_accepts[m_acceptsOf[item.byte]], bit, true);
                else
                    for (std::vector<Word>& mask : m_accepts)
                        Set(mask, bit, true);
            }
            position += count;
        }
    }
    m_starts.assign(words, 0);
    m_ends.assign(words, 0);
    for (std::size_t k = 0; k < m_patterns.size(); ++k) {
        Set(m_starts, m_base[k], true);
        Set(m_ends, m_base[k] + m_patterns[k].MaxBytes(), true);
    }
    CollectRuns();
    Reset();
}

void PatternSetMatcher::CollectRuns() {
    m_runs.clear();
    for (std::size_t k = 0; k < m_patterns.size(); ++k) {
        if (!m_active[k])
            continue;
        std::size_t position = m_base[k] + 1;
        for (const PatternItem& item : m_patterns[k].Items()) {
            if (item.kind == PatternItem::Kind::Run)
                m_runs.push_back({position, position + item.maxRun - 1});
            position += ItemMaxBytes(item);
        }
    }
}

void PatternSetMatcher::SetActive(std::size_t pattern, bool active) {
    if (m_active[pattern] == active)
        return;
    m_active[pattern] = active;
    const std::size_t base = m_base[pattern];
    const std::size_t end = base + m_patterns[pattern].MaxBytes();
    Set(m_starts, base, active);
    Set(m_ends, end, active);
    FillRange(m_state, base, end, false);
    CollectRuns();
    if (active) {
        Set(m_state, base, true);
        Close(m_state);
    }
}

void PatternSetMatcher::Reset() {
    m_state = m_starts;
    Close(m_state);
    m_history.clear();
}

void PatternSetMatcher::Close(std::vector<Word>& state) const {
    // A run's bytes may be fewer than its bound: from the first state a run reaches, every
    // later state of the run is reached too.
    for (const RunBits& run : m_runs) {
        const std::size_t lowest = LowestSet(state, run.first - 1, run.last);
        if (lowest < run.last)
            FillRange(state, lowest + 1, run.last, true);
    }
}

bool PatternSetMatcher::AnyEnds(const std::vector<Word>& state) const {
    for (std::size_t i = 0; i < state.size(); ++i)
        if (state[i] & m_ends[i])
            return true;
    return false;
}

std::vector<std::size_t>
PatternSetMatcher::WholeMatches(std::span<const std::uint8_t> frame) const {
    if (frame.empty() || frame.size() > m_lookBack)
        return {};
    // Anchored at the frame's first byte: no pattern starts again after it.
    std::vector<Word> state = m_starts;
    Close(state);
    for (const std::uint8_t byte : frame) {
        const std::vector<Word>& accepts = m_accepts[m_acceptsOf[byte]];
        Word carry = 0, live = 0;
        for (std::size_t i = 0; i < state.size(); ++i) {
            const Word word = state[i];
            state[i] = ((word << 1) | carry) & accepts[i];
            carry = word >> 63;
            live |= state[i];
        }
        if (live == 0)
            return {};
        Close(state);
    }
    std::vector<std::size_t> matching;
    for (std::size_t k = 0; k < m_patterns.size(); ++k)
        if (m_active[k] && Test(state, m_base[k] + m_patterns[k].MaxBytes()))
            matching.push_back(k);
    return matching;
}

void PatternSetMatcher::Feed(std::span<const std::uint8_t> block,
                             const std::function<bool(const Ending&)>& take) {
    std::size_t since = 0; // the block's first byte not yet kept in the history
    for (std::size_t at = 0; at < block.size(); ++at) {
        const std::vector<Word>& accepts = m_accepts[m_acceptsOf[block[at]]];
        Word carry = 0, ends = 0;
        for (std::size_t i = 0; i < m_state.size(); ++i) {
            const Word word = m_state[i];
            m_state[i] = (((word << 1) | carry) & accepts[i]) | m_starts[i];
            carry = word >> 63;
            ends |= m_state[i] & m_ends[i];
        }
        if (!m_runs.empty()) {
            Close(m_state);
            ends = AnyEnds(m_state);
        }
        if (ends == 0)
            continue;
        m_ending.clear();
        for (std::size_t k = 0; k < m_patterns.size(); ++k)
            if (m_active[k] && Test(m_state, m_base[k] + m_patterns[k].MaxBytes()))
                m_ending.push_back(k);
        Keep(block.subspan(since, at + 1 - since));
        since = at + 1;
        const std::span<const std::uint8_t> window =
            std::span<const std::uint8_t>(m_history).last(std::min(m_history.size(), m_lookBack));
        if (take({at + 1, m_ending, window}))
            Reset();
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
