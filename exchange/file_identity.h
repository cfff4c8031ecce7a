// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which file a name or an open descriptor stands for, so that two names of one file (a link, a
// path through another folder) and two nodes of one device are told to be the same.

#include <optional>
#include <string>
#include <sys/types.h>

struct FileIdentity {
    dev_t fileSystem = 0;
    ino_t inode = 0;
    dev_t deviceNumber = 0; // of a character or block device; 0 otherwise
};

// Links are followed. Nothing when the file does not exist.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// The same file, or two nodes of the same device.
bool SameFile(const FileIdentity& a, const FileIdentity& b);
// The same for a name and an open file; false when either is missing.
bool SameFile(const std::string& path, const std::optional<FileIdentity>& open);
