// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lock files that serial programs on Linux share (minicom, picocom, GTKTerm, ...): a file
// LCK..<device> in /run/lock holding the process id of the program that has the port, in ASCII,
// ten characters and a newline. A lock naming a live process other than this one means the port
// is taken; one whose process is gone is stale, left by a program that crashed, and is ignored.

#include <optional>
#include <string>

struct LockHolder {
    int pid;
    std::string command;  // its command name, empty when it cannot be read
    std::string lockFile; // where the lock was found
};

// The lock folder of this system: /run/lock, or /var/lock where there is no /run/lock.
std::string DefaultLockDirectory();

// The lock file for a device: LCK.. and the device's path under /dev with "/" as "_"
// (LCK..ttyUSB0, LCK..pts_3); links are followed first, so every name of a device gives one file.
std::string LockFileFor(const std::string& lockDir, const std::string& devicePath);

// The live process, other than this one, whose lock file claims the device.
std::optional<LockHolder> LockHolderOf(const std::string& lockDir, const std::string& devicePath);

// Writes this process's lock file for the device, replacing a stale one. False when the folder
// cannot be written or another live process holds the lock; the port is then used without one.
bool TakeLock(const std::string& lockDir, const std::string& devicePath);

// Removes the device's lock file if it is this process's.
void ReleaseLock(const std::string& lockDir, const std::string& devicePath);
