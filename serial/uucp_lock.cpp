// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/uucp_lock.h"

#include "serial/file_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace serial_detail;

namespace {

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The process id a lock file names: ASCII (with blanks before it), or the four binary bytes
// some older programs write. 0 when the file holds neither.
int LockedPid(const std::string& lockFile) {
    FILE* file = std::fopen(lockFile.c_str(), "rb");
    if (file == nullptr)
        return 0;
    char content[64] = {};
    const size_t length = std::fread(content, 1, sizeof content - 1, file);
    std::fclose(file);
    int pid = 0;
    if (length == sizeof(int) && content[0] != ' ' && (content[0] < '0' || content[0] > '9'))
        std::memcpy(&pid, content, sizeof pid);
    else
        std::sscanf(content, "%d", &pid);
    return pid > 0 ? pid : 0;
}

bool IsAlive(int pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

std::string DefaultLockDirectory() {
    return IsDirectory("/run/lock") ? "/run/lock" : "/var/lock";
}

std::string LockFileFor(const std::string& lockDir, const std::string& devicePath) {
    std::string device = RealPath(devicePath);
    if (device.empty())
        device = devicePath;
    constexpr std::string_view dev = "/dev/";
    std::string name = device.rfind(dev, 0) == 0 ? device.substr(dev.size())
                                                 : device.substr(device.rfind('/') + 1);
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return lockDir + "/LCK.." + name;
}

std::optional<LockHolder> LockHolderOf(const std::string& lockDir, const std::string& devicePath) {
    const std::string lockFile = LockFileFor(lockDir, devicePath);
    const int pid = LockedPid(lockFile);
    if (pid == 0 || pid == ::getpid() || !IsAlive(pid))
        return std::nullopt;
    return LockHolder{pid, ReadFirstLine("/proc/" + std::to_string(pid) + "/comm"), lockFile};
}

bool TakeLock(const std::string& lockDir, const std::string& devicePath) {
    const std::string lockFile = LockFileFor(lockDir, devicePath);
    const int holder = LockedPid(lockFile);
    if (holder != 0 && holder != ::getpid() && IsAlive(holder))
        return false;
    if (holder != 0)
        ::unlink(lockFile.c_str()); // stale, or ours from before
    const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    char content[16];
    const int length = std::snprintf(content, sizeof content, "%10d\n", ::getpid());
    const bool written = ::write(fd, content, static_cast<size_t>(length)) == length;
    ::close(fd);
    if (!written)
        ::unlink(lockFile.c_str());
    return written;
}

void ReleaseLock(const std::string& lockDir, const std::string& devicePath) {
    const std::string lockFile = LockFileFor(lockDir, devicePath);
    if (LockedPid(lockFile) == ::getpid())
        ::unlink(lockFile.c_str());
}
