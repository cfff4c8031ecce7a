// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The descriptors this test process holds on a device, from /proc/self/fd: what the program
// under test (which runs in the test's process) has opened.

#include <QDir>

#include <string>
#include <sys/stat.h>

// How many of this process's descriptors lead to the same file or device as `path`.
inline int DescriptorsOn(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return 0;
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat held {};
        if (::stat(fds.filePath(fd).toLocal8Bit().constData(), &held) == 0 &&
            held.st_dev == target.st_dev && held.st_ino == target.st_ino &&
            held.st_rdev == target.st_rdev)
            ++count;
    }
    return count;
}
