// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// The most bytes one received block holds: the read thread reads at most this many at a time,
// and every area a block passes through (the window's byte areas, a capture line, a plot) is
// made to hold one whole.
inline constexpr std::size_t MaxBlockBytes = 2048;
