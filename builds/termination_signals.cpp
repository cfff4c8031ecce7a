// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
// Only the first signal is kept; a second one still writes to the pipe but leaves this unchanged.
volatile std::sig_atomic_t g_received = 0;
// Holds the prior action of each signal, at the same index as in Caught, so the destructor can
// restore it.
struct sigaction g_before[std::size(Caught)];

// Async-signal-safe: a flag and a write.
void OnSignal(int signal) {
    // write can change errno, and the code the signal interrupted must find errno as it left it.
    const int saved = errno;
    if (g_received == 0)
        g_received = signal;
    const char byte = static_cast<char>(signal);
    // The result is ignored because the pipe is non-blocking: if the pipe is full, the byte is
    // dropped rather than stalling the handler, and ReadPipe still runs for the bytes already
    // waiting.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> end) : m_end(std::move(end)) {
    // If the pipe fails, no handler is installed, so the handler can never write to descriptor -1.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: they end the program at once
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Caught); ++i)
        ::sigaction(Caught[i], &action, &g_before[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // The handlers are restored before the pipe is closed, so a late signal never writes to a
    // closed descriptor.
    for (std::size_t i = 0; i < std::size(Caught); ++i)
        ::sigaction(Caught[i], &g_before[i], nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int TerminationSignals::Received() {
    return g_received;
}

void TerminationSignals::ReadPipe() {
    char bytes[16];
    // Reading continues until the non-blocking pipe is empty, so several signals that arrive
    // together lead to one call of m_end.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_end)
        m_end();
}

void RaiseReceivedSignal() {
    if (const int signal = TerminationSignals::Received()) {
        // The default action is put back first; otherwise raise would only run OnSignal again.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
