// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator/base_conversion.h"

#include "text/hex_digit.h"

#include <cstdint>

QString HexadecimalToDecimal(const QString& hexadecimal) {
    // Horner's rule modulo 2^64 gives the same sum as digit times 16^(digits to its right).
    std::uint64_t accumulator = 0;
    // Each step multiplies the whole sum by 16 before adding the next digit, so after "1A" the
    // accumulator holds 1 * 16 + 10 = 26.
    for (QChar c : hexadecimal)
        accumulator = accumulator * 16 + static_cast<std::uint64_t>(HexDigit(c.unicode()));
    // Reading the wrapped sum as signed gives "FFFFFFFFFFFFFFFF" the text "-1".
    return QString::number(static_cast<std::int64_t>(accumulator));
}

DecimalToHexadecimalResult DecimalToHexadecimal(const QString& decimal) {
    constexpr std::int64_t Limit = 2147483647;
    constexpr std::int64_t Substitute = 255;
    std::int64_t value = 0;
    bool overRange = false;
    for (QChar c : decimal) {
        value = value * 10 + (c.unicode() - u'0');
        // The check follows every digit, so value stays below 2147483647 * 10 + 9 and cannot wrap.
        // "2147483648" stops at its last digit and gives "FF".
        if (value > Limit) {
            overRange = true;
            value = Substitute;
            break;
        }
    }
    return {QString::number(value, 16).toUpper(), overRange};
}
