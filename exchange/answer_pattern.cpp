// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer_pattern.h"

#include "exchange/pattern_set_matcher.h"

#include "text/hex_digit.h"

#include <algorithm>
#include <stdexcept>

namespace {

// AnyByte and Run accept any byte; only Byte compares.
bool Accepts(const PatternItem& item, std::uint8_t byte) {
    return item.kind != PatternItem::Kind::Byte || item.byte == byte;
}

// A run adds up to maxRun bytes; every other item takes exactly one.
std::size_t ItemMaxBytes(const PatternItem& item) {
    return item.kind == PatternItem::Kind::Run ? item.maxRun : 1;
}

} // namespace

AnswerPattern::AnswerPattern(std::vector<PatternItem> items) : m_items(std::move(items)) {
    for (const PatternItem& item : m_items) {
        // Runs add nothing to the minimum, because each may take zero bytes.
        m_maxBytes += ItemMaxBytes(item);
        if (item.kind != PatternItem::Kind::Run)
            ++m_minBytes;
    }
    // A pattern of runs only has a minimum of 0 and is refused.
    if (m_minBytes == 0 || m_maxBytes > MaxPatternBytes)
        throw std::invalid_argument("a pattern matches 1 to MaxPatternBytes bytes");
}

bool AnswerPattern::Matches(std::span<const std::uint8_t> frame) const {
    const std::size_t n = frame.size();
    // Frames shorter or longer than any match could be are rejected without the table.
    if (n < m_minBytes || n > m_maxBytes)
        return false;
    // reach[p]: the items so far can match the frame's first p bytes.
    std::vector<char> reach(n + 1, 0), next(n + 1);
    // Before any item, only the empty prefix is matched.
    reach[0] = 1;
    for (const PatternItem& item : m_items) {
        std::fill(next.begin(), next.end(), 0);
        if (item.kind == PatternItem::Kind::Run) {
            // n + 1 means no position has been reached yet. Only the nearest reached position
            // matters, since it gives the shortest run. Reached 2 with maxRun 3 marks 2 through 5.
            std::size_t last = n + 1; // the nearest reached position at or before q
            for (std::size_t q = 0; q <= n; ++q) {
                if (reach[q])
                    last = q;
                next[q] = last <= q && q - last <= item.maxRun;
            }
        } else {
            // A one-byte item moves each reached position forward by one when it accepts that
            // byte.
            for (std::size_t p = 0; p < n; ++p)
                next[p + 1] = reach[p] && Accepts(item, frame[p]);
        }
        reach.swap(next);
    }
    return reach[n];
}

std::optional<std::size_t>
AnswerPattern::EarliestStartEndingAt(std::span<const std::uint8_t> window) const {
    const std::size_t n = window.size();
    if (n < m_minBytes)
        return std::nullopt;
    // Without runs, the pattern has fixed length and one item per byte. A 10-byte window and 4
    // items allow only start 6.
    if (m_minBytes == m_maxBytes) {
        // No run: the one start that can end there.
        const std::size_t start = n - m_maxBytes;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (!Accepts(m_items[i], window[start + i]))
                return std::nullopt;
        return start;
    }
    // Bit p of reach: the items from here to the last can match the window's bytes from p to its
    // end. Each item moves the bits down by the bytes it can take.
    using Word = std::uint64_t;
    // Bit p of the bitset lives in word p / 64. n / 64 + 1 words hold bit n; for n = 64 that is
    // word 1, bit 0.
    std::vector<Word> reach(n / 64 + 1, 0), moved(reach.size());
    reach[n / 64] = Word{1} << (n % 64);
    const auto shiftedDown = [&](std::size_t by) {
        const std::size_t words = by / 64, bits = by % 64;
        for (std::size_t i = 0; i < reach.size(); ++i) {
            // moved's bit j is reach's bit j + by, carried across word edges. Bits only move down,
            // so none ever appear above n.
            const Word low = i + words < reach.size() ? reach[i + words] : 0;
            const Word high = i + words + 1 < reach.size() ? reach[i + words + 1] : 0;
            moved[i] = bits == 0 ? low : (low >> bits) | (high << (64 - bits));
        }
    };
    // The items are walked from last to first, moving from the window's end toward its start.
    for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
        if (item->kind == PatternItem::Kind::Run) {
            // Every start 0 to maxRun bytes before a reached one, by doubling the span covered.
            for (std::size_t covered = 1; covered <= item->maxRun;) {
                const std::size_t step = std::min(covered, item->maxRun + 1 - covered);
                shiftedDown(step);
                for (std::size_t i = 0; i < reach.size(); ++i)
                    reach[i] |= moved[i];
                covered += step;
            }
            continue;
        }
        // Every other item takes one byte; a Byte item then clears each position whose byte
        // differs.
        shiftedDown(1);
        Word any = 0;
        for (std::size_t i = 0; i < reach.size(); ++i) {
            Word word = moved[i];
            if (item->kind == PatternItem::Kind::Byte)
                for (Word left = word; left != 0; left &= left - 1) {
                    const auto bit = static_cast<std::size_t>(__builtin_ctzll(left));
                    if (window[i * 64 + bit] != item->byte)
                        word &= ~(Word{1} << bit);
                }
            reach[i] = word;
            any |= word;
        }
        // When no position is left reachable, no match can end at the window's end.
        if (any == 0)
            return std::nullopt;
    }
    // The lowest set bit is the earliest start.
    for (std::size_t i = 0; i < reach.size(); ++i)
        if (reach[i] != 0)
            return i * 64 + static_cast<std::size_t>(__builtin_ctzll(reach[i]));
    return std::nullopt;
}

PatternParse ParseAnswerPattern(std::string_view text) {
    PatternTextReader reader(text);
    std::vector<PatternItem> items;
    std::size_t maxBytes = 0;
    try {
        while (!reader.AtEnd()) {
            const std::size_t start = reader.Offset();
            std::vector<PatternItem> read;
            if (reader.Take("??")) {
                read.push_back({PatternItem::Kind::AnyByte, 0, 0});
            } else if (reader.Take("*")) {
                // Only a digit right after * is read as a bound, so "*16" is a run of up to 16
                // bytes.
                const bool bounded = reader.Offset() < text.size() &&
                                     text[reader.Offset()] >= '0' && text[reader.Offset()] <= '9';
                const std::size_t bound =
                    bounded ? reader.ReadNumber(1, MaxPatternBytes, "a run's bound")
                            : DefaultRunBytes;
                read.push_back({PatternItem::Kind::Run, 0, bound});
            } else if (reader.Peek() == '"') {
                for (const std::uint8_t byte : reader.ReadQuotedText())
                    read.push_back({PatternItem::Kind::Byte, byte, 0});
                if (read.empty())
                    reader.Fail(start, "the text in quotes is empty");
            } else if (HexDigit(static_cast<unsigned char>(reader.Peek())) >= 0) {
                read.push_back({PatternItem::Kind::Byte, reader.ReadHexPair(), 0});
            } else {
                reader.Fail(start, "\"" + reader.CharacterAt(start) +
                                       "\" begins no item: write hexadecimal pairs, ??, * or "
                                       "text in quotes");
            }
            for (const PatternItem& item : read)
                maxBytes += ItemMaxBytes(item);
            // The running total is checked item by item, so the fault points at the item that
            // crosses the limit.
            if (maxBytes > MaxPatternBytes)
                reader.Fail(start, "the pattern matches more than " +
                                       std::to_string(MaxPatternBytes) + " bytes");
            items.insert(items.end(), read.begin(), read.end());
        }
        if (items.empty())
            reader.Fail(0, "the pattern is empty");
        if (std::all_of(items.begin(), items.end(), [](const PatternItem& item) {
                return item.kind == PatternItem::Kind::Run;
            }))
            reader.Fail(0, "the pattern needs a byte or ?? besides its runs");
    } catch (const TextProblemError& error) {
        return {std::nullopt, error.Problem()};
    }
    // The checks above match the constructor's, so it does not throw here.
    return {AnswerPattern(std::move(items)), {}};
}

PatternStreamMatcher::PatternStreamMatcher(AnswerPattern pattern)
    : m_set(std::make_unique<PatternSetMatcher>(std::vector<AnswerPattern>{std::move(pattern)})) {}

PatternStreamMatcher::~PatternStreamMatcher() = default;

void PatternStreamMatcher::Reset() {
    m_set->Reset();
}

std::vector<PatternStreamMatcher::Match>
PatternStreamMatcher::Feed(std::span<const std::uint8_t> block) {
    std::vector<Match> matches;
    m_set->Feed(block, [&](const PatternSetMatcher::Ending& ending) {
        // Every ending is taken, since there is no checksum to weigh; its bytes are the longest
        // match.
        matches.push_back({ending.end, m_set->MatchIn(0, ending.window)});
        return true;
    });
    return matches;
}
