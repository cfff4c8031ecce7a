// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/file_identity.h"

#include <sys/stat.h>

namespace {

FileIdentity IdentityOf(const struct stat& status) {
    const bool device = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
    return {status.st_dev, status.st_ino, device ? status.st_rdev : 0};
}

} // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return (a.fileSystem == b.fileSystem && a.inode == b.inode) ||
           (a.deviceNumber != 0 && a.deviceNumber == b.deviceNumber);
}

bool SameFile(const std::string& path, const std::optional<FileIdentity>& open) {
    const std::optional<FileIdentity> named = IdentityOfPath(path);
    return named && open && SameFile(*named, *open);
}
