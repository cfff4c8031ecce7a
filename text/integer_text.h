// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/convert_error.h"

#include <QString>

#include <cstdint>

// "'text' is not a valid integer value"
QString InvalidIntegerMessage(const QString& text);
[[noreturn]] void ThrowInvalidInteger(const QString& text);

// True for a non-empty text of the digits 0 to 9 alone (no sign, point or blank).
bool IsDigitText(const QString& text);

// The value of a digit-only text; above 2147483647 it throws EConvertError naming the whole text.
std::int32_t DigitsToInt32(const QString& digits);
