// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A serial port server of the tests' own, on loopback at a port the system picks: it takes one
// connection and, on a thread of its own, plays an RFC 2217 server (or, as raw TCP, just a
// socket), as its policy says: agreeing to the COM-PORT-OPTION or refusing it, answering each
// command with the value asked for or leaving SET-CONTROL unanswered. It writes down what the
// client sent, and sends what the test gives it, raw, so that a test can cut a command anywhere.

#include "serial/net/telnet_decoder.h"
#include "serial/net/telnet_encoder.h"
#include "serial/serial_device.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// How the test server behaves.
struct TelnetTestPolicy {
    bool telnet = true;             // false: a raw TCP server, which decodes nothing
    bool agreeComPort = true;       // answer WILL COM-PORT-OPTION with DO, or DONT
    bool answerControl = true;      // answer SET-CONTROL
    bool answerOptions = true;      // answer option requests at all
    bool closeAtOnce = false;       // end each connection as soon as it is taken, as a busy port
    const char* farewell = nullptr; // closing at once, say this first, as ser2net does
    uint32_t baudAnswer = 0;        // answer SET-BAUDRATE with this rate instead of the one asked
};

class TelnetTestServer : public telnet::DecoderEvents {
public:
    using Policy = TelnetTestPolicy;
    // A command the client sent: its number and its value's bytes.
    struct Command {
        uint8_t code;
        QByteArray value;
    };

    // Listens on `port`, or on one the system picks when 0: a server started again on the
    // port of one that ended plays a server that restarted.
    explicit TelnetTestServer(Policy policy = {}, uint16_t port = 0) : m_policy(policy) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int reuse = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_wake = serial_detail::CreateSignal();
        m_thread = std::thread([this] { Run(); });
    }
    ~TelnetTestServer() override {
        m_stop = true;
        serial_detail::RaiseSignal(m_wake);
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listen);
        serial_detail::CloseSignal(m_wake);
    }

    bool IsValid() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }
    std::string Name(const char* scheme = "rfc2217") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
    }

    // Sends bytes as they are, after what was given before.
    void SendRaw(const QByteArray& bytes) {
        {
            std::lock_guard lock(m_mutex);
            // A copy of its own: an empty QByteArray would share the test's, which goes away.
            m_out.append(bytes.constData(), bytes.size());
        }
        serial_detail::RaiseSignal(m_wake);
    }
    // Sends data, every IAC doubled.
    void SendData(const QByteArray& bytes) {
        if (!m_policy.telnet)
            return SendRaw(bytes);
        std::vector<uint8_t> out;
        telnet::AppendData(out, AsSpan(bytes), telnet::Transmission::Binary);
        SendRaw(AsBytes(out));
    }
    // IAC SB COM-PORT-OPTION <code> <value> IAC SE, as the server numbers its messages.
    static QByteArray ComPortMessage(uint8_t code, const QByteArray& value = {}) {
        std::vector<uint8_t> payload{code};
        payload.insert(payload.end(), value.begin(), value.end());
        std::vector<uint8_t> out;
        telnet::AppendSubnegotiation(out, telnet::option::ComPort, payload);
        return AsBytes(out);
    }
    // Ends the connection, as a server that stops does.
    void CloseConnection() {
        std::lock_guard lock(m_mutex);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        m_closed = true;
    }
    // A server that stops reading lets the client's bytes pile up in the sockets.
    void SetReading(bool reading) {
        m_reading = reading;
        serial_detail::RaiseSignal(m_wake);
    }

    bool Connected() const { return m_connected; }
    QByteArray Data() const {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    qsizetype DataSize() const {
        std::lock_guard lock(m_mutex);
        return m_data.size();
    }
    QByteArray RawReceived() const {
        std::lock_guard lock(m_mutex);
        return m_raw;
    }
    QStringList Options() const {
        std::lock_guard lock(m_mutex);
        return m_options;
    }
    std::vector<Command> Commands() const {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    // The value of the last command of that number, empty when none came.
    QByteArray LastValue(uint8_t code) const {
        std::lock_guard lock(m_mutex);
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
            if (it->code == code)
                return it->value;
        return {};
    }

    // Waits up to timeoutMs for `done`.
    template <typename Done> static bool WaitFor(Done done, int timeoutMs = 3000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return done();
            ::usleep(2000);
        }
        return true;
    }

private:
    static std::span<const uint8_t> AsSpan(const QByteArray& bytes) {
        return {reinterpret_cast<const uint8_t*>(bytes.constData()),
                static_cast<size_t>(bytes.size())};
    }
    static QByteArray AsBytes(const std::vector<uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }

    // Decoder events, with m_mutex held.
    void OnData(std::span<const uint8_t> bytes) override {
        m_data.append(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
    }
    void OnOption(telnet::Verb verb, uint8_t option) override {
        using telnet::Verb;
        static const char* const names[] = {"WILL", "WONT", "DO", "DONT"};
        m_options << QStringLiteral("%1 %2")
                         .arg(names[static_cast<int>(verb) - static_cast<int>(Verb::Will)])
                         .arg(option);
        if (!m_policy.answerOptions)
            return;
        std::vector<uint8_t> answer;
        if (verb == Verb::Will) {
            const bool agree = option == telnet::option::Binary ||
                               (option == telnet::option::ComPort && m_policy.agreeComPort);
            telnet::AppendOption(answer, agree ? Verb::Do : Verb::Dont, option);
            if (agree && option == telnet::option::Binary)
                m_decoder.SetTransmission(telnet::Transmission::Binary);
        } else if (verb == Verb::Do) {
            const bool agree =
                option == telnet::option::Binary || option == telnet::option::SuppressGoAhead;
            telnet::AppendOption(answer, agree ? Verb::Will : Verb::Wont, option);
        }
        m_out.append(AsBytes(answer));
    }
    void OnComPort(const telnet::ComPortMessage& message) override {
        // The client's numbers are below the server's offset: the decoder takes them for
        // unknown messages and keeps their bytes.
        if (message.kind != telnet::ComPortAnswer::Unknown)
            return;
        const uint8_t code = message.code;
        QByteArray value(reinterpret_cast<const char*>(message.bytes.data()),
                         static_cast<qsizetype>(message.bytes.size()));
        m_commands.push_back({code, value});
        const bool answered = code >= 1 && code <= 12 && code != 6 && code != 7 && code != 8 &&
                              code != 9 && (code != 5 || m_policy.answerControl);
        if (!answered)
            return;
        if (code == 1 && value.size() == 4) {
            // A rate of 0 asks for the one the port has.
            uint32_t asked = 0;
            for (const char byte : value)
                asked = asked << 8 | static_cast<uint8_t>(byte);
            if (asked != 0)
                m_baud = m_policy.baudAnswer != 0 ? m_policy.baudAnswer : asked;
            value.clear();
            for (int shift = 24; shift >= 0; shift -= 8)
                value.append(static_cast<char>(m_baud >> shift));
        }
        m_out.append(ComPortMessage(static_cast<uint8_t>(code + telnet::ServerOffset), value));
    }
    void OnSubnegotiation(uint8_t, std::span<const uint8_t>) override {}
    void OnCommand(uint8_t) override {}

    void Run() {
        pollfd accept[2] = {{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        while (!m_stop && ::poll(accept, 2, -1) >= 0 && !m_stop) {
            if (accept[1].revents == 0) {
                serial_detail::ClearSignal(m_wake);
                continue;
            }
            const int connection = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard lock(m_mutex);
            m_connection = connection;
            m_connected = connection >= 0;
            if (m_policy.closeAtOnce && connection >= 0) {
                if (m_policy.farewell)
                    ::send(connection, m_policy.farewell, std::strlen(m_policy.farewell),
                           MSG_NOSIGNAL);
                ::shutdown(connection, SHUT_RDWR);
                return;
            }
            break;
        }
        char chunk[65536];
        size_t sent = 0;
        while (!m_stop && m_connection >= 0) {
            bool sending;
            {
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
                sending = static_cast<qsizetype>(sent) < m_out.size();
            }
            pollfd fds[2] = {
                {m_wake, POLLIN, 0},
                {m_connection,
                 static_cast<short>((m_reading ? POLLIN : 0) | (sending ? POLLOUT : 0)), 0}};
            if (::poll(fds, 2, 100) < 0 && errno != EINTR)
                return;
            serial_detail::ClearSignal(m_wake);
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::recv(m_connection, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n == 0)
                    return;
                if (n > 0) {
                    m_raw.append(chunk, n);
                    if (m_policy.telnet)
                        m_decoder.Feed({reinterpret_cast<uint8_t*>(chunk), size_t(n)}, *this);
                    else
                        m_data.append(chunk, n);
                }
            }
            if (static_cast<qsizetype>(sent) < m_out.size()) {
                const ssize_t n = ::send(m_connection, m_out.constData() + sent,
                                         m_out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    sent += static_cast<size_t>(n);
                if (static_cast<qsizetype>(sent) == m_out.size()) {
                    m_out.clear();
                    sent = 0;
                }
            }
        }
    }

    Policy m_policy;
    uint32_t m_baud = 9600; // the served port's rate
    int m_listen = -1;
    int m_wake = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_reading{true};

    mutable std::mutex m_mutex;
    int m_connection = -1;
    bool m_closed = false;
    telnet::TelnetDecoder m_decoder;
    QByteArray m_out;
    QByteArray m_raw;
    QByteArray m_data;
    QStringList m_options;
    std::vector<Command> m_commands;
};
