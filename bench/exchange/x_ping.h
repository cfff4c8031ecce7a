// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How fast a window answers the window system: the round trip of a _NET_WM_PING, the message a
// window manager sends to learn whether a program still responds. The program answers it on its
// GUI thread, between the events it is busy with, so the round trip is the time a click or a key
// press would wait too. Works for any toolkit that takes part in the protocol (Qt, GTK).

#include <pthread.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class XPing {
public:
    // Connects to the display of DISPLAY; IsConnected() tells whether that worked.
    XPing();
    ~XPing();
    XPing(const XPing&) = delete;
    XPing& operator=(const XPing&) = delete;

    bool IsConnected() const { return m_connection != nullptr; }

    // The top-level window of process pid that takes part in the protocol, once it is mapped.
    std::optional<xcb_window_t> FindWindowOf(std::uint32_t pid);

    // Pings `window` every `period` on a thread of its own until Stop(); each answer's round trip
    // is kept. A ping not answered when Stop() comes counts with the time it has waited.
    void Start(xcb_window_t window, std::chrono::milliseconds period);
    // Stops pinging and returns the round trips in milliseconds.
    std::vector<double> Stop();
    // Processor time the pinging thread has used, in seconds; valid between Start() and Stop().
    double CpuSeconds() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run(xcb_window_t window, std::chrono::milliseconds period);
    xcb_atom_t Atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    std::thread m_thread;
    clockid_t m_cpuClock{};
    std::atomic<bool> m_stop{false};
    std::vector<double> m_roundTrips; // written by the thread until it is joined
};
