// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Modem lines and line counters for one pseudo-terminal, which has neither: a test linked with
// ioctl wrapped (-Wl,--wrap=ioctl, so that the program's own calls come here, and calls made
// inside the system's and Qt's libraries do not) includes this header in one of its files. While
// a ModemLineShim lives, the ioctl calls the serial layer makes on that terminal read and set
// lines and counters the test holds; every other call goes to the system unchanged. As a driver
// does, the terminal raises DTR and RTS when a program opens it (takes it exclusively).

#include "tests/support/pty_pair.h"

#include <cerrno>
#include <cstdarg>
#include <linux/serial.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

class ModemLineShim {
public:
    explicit ModemLineShim(const PtyPair& pty) {
        struct stat status {};
        ::fstat(pty.Slave(), &status);
        const std::lock_guard lock(Mutex());
        Active() = this;
        m_device = status.st_rdev;
    }
    ~ModemLineShim() {
        const std::lock_guard lock(Mutex());
        Active() = nullptr;
    }
    ModemLineShim(const ModemLineShim&) = delete;
    ModemLineShim& operator=(const ModemLineShim&) = delete;

    // The line bits (TIOCM_*) as the device has them now.
    int Lines() const {
        const std::lock_guard lock(Mutex());
        return m_lines;
    }
    // Raise or drop input lines (CTS, DSR, CD, RI), as the far end does.
    void SetInputs(int raise, int drop) {
        const std::lock_guard lock(Mutex());
        m_lines = (m_lines | raise) & ~drop;
    }
    // The driver counts a ring, a carrier change or a line error.
    void Count(int serial_icounter_struct::*counter, int by = 1) {
        const std::lock_guard lock(Mutex());
        m_counters.*counter += by;
    }

    // The wrapped ioctl: the shim's terminal answers here, everything else goes to the system.
    static int Ioctl(int fd, unsigned long request, void* argument) {
        {
            const std::lock_guard lock(Mutex());
            if (ModemLineShim* shim = Active(); shim && shim->IsMine(fd)) {
                if (const int result = shim->Answer(request, argument); result != NotMine)
                    return result;
            }
        }
        return __real_ioctl(fd, request, argument);
    }

private:
    static constexpr int NotMine = -2;
    static constexpr int Outputs = TIOCM_DTR | TIOCM_RTS;

    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static ModemLineShim*& Active() {
        static ModemLineShim* active = nullptr;
        return active;
    }
    bool IsMine(int fd) const {
        struct stat status {};
        return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == m_device;
    }
    int Answer(unsigned long request, void* argument) {
        switch (request) {
        case TIOCMGET:
            *static_cast<int*>(argument) = m_lines;
            return 0;
        case TIOCMBIS:
            m_lines |= *static_cast<const int*>(argument) & Outputs;
            return 0;
        case TIOCMBIC:
            m_lines &= ~(*static_cast<const int*>(argument) & Outputs);
            return 0;
        case TIOCMSET:
            m_lines = (m_lines & ~Outputs) | (*static_cast<const int*>(argument) & Outputs);
            return 0;
        case TIOCGICOUNT:
            *static_cast<serial_icounter_struct*>(argument) = m_counters;
            return 0;
        case TIOCEXCL:
            m_lines |= Outputs; // opened: the driver raises DTR and RTS
            return NotMine;
        default:
            return NotMine;
        }
    }

    dev_t m_device = 0;
    int m_lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
    serial_icounter_struct m_counters{};
};

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return ModemLineShim::Ioctl(fd, request, argument);
}
