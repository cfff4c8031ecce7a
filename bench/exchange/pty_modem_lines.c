// SPDX-License-Identifier: GPL-3.0-or-later
/* Loaded into GTKTerm (LD_PRELOAD) by bench_on_screen, so that it can be measured on a
 * pseudo-terminal: GTKTerm closes a port whose modem lines it cannot read, and a
 * pseudo-terminal has none. Here reading them succeeds (DSR, CTS and carrier on) and setting
 * them does nothing; every other call goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

int ioctl(int fd, unsigned long request, ...) {
    static int (*real)(int, unsigned long, ...);
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "ioctl"); /* the POSIX way to take a function */
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const int result = real(fd, request, argument);
    if (result < 0 && errno == ENOTTY) {
        switch (request) {
        case TIOCMGET:
            *(int*)argument = TIOCM_DSR | TIOCM_CTS | TIOCM_CD;
            return 0;
        case TIOCMSET:
        case TIOCMBIS:
        case TIOCMBIC:
            return 0;
        }
    }
    return result;
}
