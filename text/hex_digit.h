// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The value of a hexadecimal digit, 0-9, a-f or A-F; -1 for any other character. Plain C++, so
// that every reader of hexadecimal text (pairs, capture lines, the calculator) uses it.
constexpr int HexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}
