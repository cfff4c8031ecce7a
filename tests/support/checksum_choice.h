// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The send tools' checksum selector as a user picks from it: by the checksum's name.

#include "exchange/checksums.h"

// The selector's index of the checksum named `name`, after its first entry "None"; -1 for
// another name.
inline int ChecksumIndex(const char* name) {
    for (std::size_t i = 0; i < ChecksumKinds.size(); ++i) {
        if (ChecksumKinds[i].name == name)
            return static_cast<int>(i) + 1;
    }
    return -1;
}
