// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: small reads of the file system, for the files the kernel publishes (sysfs, /proc).

#include <string>

namespace serial_detail {

// The path with every link followed; empty when it leads nowhere.
std::string RealPath(const std::string& path);
// The first line of a file, without its newline; empty when it cannot be read.
std::string ReadFirstLine(const std::string& path);

} // namespace serial_detail
