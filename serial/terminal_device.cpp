// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/terminal_device.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Whether a line of the driver list ("serial /dev/ttyS 4 64-95 serial") covers the device.
bool Covers(const std::string& line, unsigned major, unsigned minor) {
    std::istringstream fields(line);
    std::string name, node, minors, type;
    unsigned driverMajor = 0;
    if (!(fields >> name >> node >> driverMajor >> minors >> type) || driverMajor != major)
        return false;
    if (type.rfind("serial", 0) != 0 && type != "pty:slave" && type != "console")
        return false;
    unsigned first = 0, last = 0;
    const char dash = '-';
    std::istringstream range(minors);
    range >> first;
    last = first;
    if (range.peek() == dash) {
        range.get();
        range >> last;
    }
    return minor >= first && minor <= last;
}

} // namespace

DeviceKind TerminalDeviceKind(const std::string& path, const std::string& ttyDrivers) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return DeviceKind::Missing;
    if (!S_ISCHR(status.st_mode))
        return DeviceKind::NotTerminal;
    std::ifstream drivers(ttyDrivers);
    for (std::string line; std::getline(drivers, line);) {
        if (Covers(line, major(status.st_rdev), minor(status.st_rdev)))
            return DeviceKind::Terminal;
    }
    return DeviceKind::NotTerminal;
}

DeviceKind TerminalDeviceKind(const std::string& path) {
    return TerminalDeviceKind(path, "/proc/tty/drivers");
}
