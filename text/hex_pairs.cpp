// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/hex_pairs.h"

#include "text/hex_digit.h"
#include "text/integer_text.h"

#include <algorithm>

int HexDigitValue(const AnsiText& text, std::size_t pos) {
    const int value = HexDigit(static_cast<unsigned char>(text.bytes[pos]));
    if (value < 0)
        ThrowInvalidInteger(text.CharacterAt(pos));
    return value;
}

std::vector<std::uint8_t> ReadHexPairs(const AnsiText& text, std::size_t maxBytes) {
    const std::size_t count = std::min(text.bytes.size() / 2, maxBytes);
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t k = 0; k < count; ++k)
        bytes[k] = static_cast<std::uint8_t>(HexDigitValue(text, 2 * k) * 16 +
                                             HexDigitValue(text, 2 * k + 1));
    return bytes;
}
