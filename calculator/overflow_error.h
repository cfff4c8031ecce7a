// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

// A floating-point result beyond the range of a double.
class EOverflow : public std::runtime_error {
public:
    EOverflow() : std::runtime_error("Floating point overflow") {}
};
