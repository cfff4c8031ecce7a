// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a user can do about a device that would not open, in a sentence or two to show beneath
// the error; empty when there is nothing useful to add. Reads the file system and /proc only.

#include "serial/uucp_lock.h"

#include <string>

// Permission denied: the group that owns the device, whether this account and this session are
// in it, and the command that fixes it.
std::string PermissionAdvice(const std::string& devicePath);

// The device is busy: which process holds it (from /proc where readable), and when that is
// ModemManager probing a USB modem device, how to make it leave the device alone.
std::string BusyAdvice(const std::string& devicePath);

// Another program's lock file claims the device.
std::string LockAdvice(const LockHolder& holder);
