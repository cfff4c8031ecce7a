// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/file_info.h"

#include <cstdlib>
#include <fstream>

namespace serial_detail {

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string real(resolved);
    std::free(resolved);
    return real;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace serial_detail
