// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/exchange/x_ping.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

} // namespace

XPing::XPing() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_protocols = Atom("WM_PROTOCOLS");
    m_ping = Atom("_NET_WM_PING");
    // Answers are sent to the root window, Qt's for the structure mask, GTK's for the
    // substructure mask (both with the redirect mask, which no window manager holds here).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

XPing::~XPing() {
    if (m_thread.joinable())
        Stop();
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XPing::Atom(const char* name) {
    auto reply = Own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : 0;
}

std::optional<xcb_window_t> XPing::FindWindowOf(std::uint32_t pid) {
    const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
    auto tree =
        Own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        auto owner = Own(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
            *static_cast<std::uint32_t*>(xcb_get_property_value(owner.get())) != pid)
            continue;
        auto attributes = Own(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        auto protocols = Own(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
        if (!protocols)
            continue;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
        for (int k = 0; k < xcb_get_property_value_length(protocols.get()) / 4; ++k) {
            if (atoms[k] == m_ping)
                return window;
        }
    }
    return std::nullopt;
}

void XPing::Start(xcb_window_t window, std::chrono::milliseconds period) {
    m_stop = false;
    m_roundTrips.clear();
    m_thread = std::thread([this, window, period] { Run(window, period); });
    pthread_getcpuclockid(m_thread.native_handle(), &m_cpuClock);
}

double XPing::CpuSeconds() const {
    timespec time{};
    clock_gettime(m_cpuClock, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

std::vector<double> XPing::Stop() {
    m_stop = true;
    m_thread.join();
    return m_roundTrips;
}

void XPing::Run(xcb_window_t window, std::chrono::milliseconds period) {
    std::map<std::uint32_t, Clock::time_point> waiting; // sequence number -> when it was sent
    std::uint32_t sequence = 0;
    Clock::time_point nextPing = Clock::now();
    const int fd = xcb_get_file_descriptor(m_connection);
    while (!m_stop) {
        const Clock::time_point now = Clock::now();
        if (now >= nextPing) {
            xcb_client_message_event_t ping{};
            ping.response_type = XCB_CLIENT_MESSAGE;
            ping.format = 32;
            ping.window = window;
            ping.type = m_protocols;
            ping.data.data32[0] = m_ping;
            ping.data.data32[1] = ++sequence; // stands in the timestamp; the answer keeps it
            ping.data.data32[2] = window;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&ping));
            xcb_flush(m_connection);
            waiting[sequence] = Clock::now();
            nextPing += period;
        }
        pollfd entry{fd, POLLIN, 0};
        const auto untilPing =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - Clock::now());
        ::poll(&entry, 1, static_cast<int>(std::max<long>(1, untilPing.count())));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const Clock::time_point arrived = Clock::now();
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                const auto found = waiting.find(answer->data.data32[1]);
                if (answer->data.data32[0] == m_ping && found != waiting.end()) {
                    m_roundTrips.push_back(
                        std::chrono::duration<double, std::milli>(arrived - found->second).count());
                    waiting.erase(found);
                }
            }
            std::free(event);
        }
    }
    const Clock::time_point end = Clock::now();
    for (const auto& [number, sent] : waiting)
        m_roundTrips.push_back(std::chrono::duration<double, std::milli>(end - sent).count());
}
