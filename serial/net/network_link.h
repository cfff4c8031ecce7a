// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: a serial port on another machine as a port link, over a connected TCP socket. As
// rfc2217:// the connection speaks Telnet with the COM-PORT-OPTION: the data goes as BINARY,
// the line settings and modem lines as RFC 2217 commands, and the server's answers tell what
// its port really holds. As tcp:// the bytes pass as they are and the link has no settings,
// modem lines or counters.

#include "serial/net/com_port_settings.h"
#include "serial/net/network_port_name.h"
#include "serial/net/telnet_decoder.h"
#include "serial/net/telnet_negotiation.h"
#include "serial/port_link.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace serial_detail {

class NetworkLink final : public PortLink {
public:
    // The link's own bytes (answers and requests) that may wait for the socket, beside at most
    // one encoded chunk of data. A server that keeps asking while it reads nothing reaches it
    // and ends the link.
    static constexpr size_t MaxControlBytes = 16 * 1024;
    // The data bytes one Write encodes; twice as many go out at most.
    static constexpr size_t MaxWriteChunk = 16 * 1024;
    // Data that came while the connection's first answers were awaited (AwaitAgreement).
    static constexpr size_t MaxEarlyBytes = 64 * 1024;

    // Takes over a connected, non-blocking stream socket and closes it when destroyed. As
    // Rfc2217, queues the opening requests of the negotiation. Throws std::system_error when
    // the link's wake-up signal cannot be had.
    NetworkLink(int socket, NetworkScheme scheme);
    ~NetworkLink() override;
    NetworkLink(const NetworkLink&) = delete;
    NetworkLink& operator=(const NetworkLink&) = delete;

    // How the first moments of a connection went (AwaitAgreement).
    enum class Greeting { Agreed, Refused, Closed, Silent, Stopped };
    // Before the threads start, on the thread that connects: sends the opening requests and
    // reads until the server refuses the COM-PORT-OPTION (Refused) or agrees to it and tells
    // its port's speed (Agreed), closes the connection (Closed), `deadline` passes (Silent) or
    // `stopSignal` is raised (Stopped). Data
    // read meanwhile is kept for the first Reads, up to MaxEarlyBytes; as Tcp, Agreed at once.
    Greeting AwaitAgreement(int stopSignal, std::chrono::steady_clock::time_point deadline);
    // The first line of what the server sent as data during the greeting, its printable ASCII
    // only, at most MaxWordsLength characters: a server that closes at once often says why
    // ("Device open failure: ..."). Empty when it sent none.
    std::string GreetingWords() const;
    static constexpr size_t MaxWordsLength = 160;

    NetworkScheme Scheme() const { return m_scheme; }
    telnet::TelnetNegotiation::ComPortAgreement ComPort() const;
    // The settings asked of the server that it has not confirmed, by name ("baud rate",
    // "data bits", "parity", "stop bits", "flow control", "DTR", "RTS", "break"), in that
    // order; empty as Tcp, where nothing is asked.
    std::vector<std::string> UnconfirmedSettings() const;
    // The server holds its data back (FLOWCONTROL-SUSPEND until FLOWCONTROL-RESUME).
    bool Suspended() const;

    int PollHandle() const override { return m_socket; }
    LinkWait WriteWait(bool dataWaiting) override;
    LinkTransfer Flush() override;
    LinkTransfer Read(uint8_t* into, size_t room) override;
    LinkTransfer Write(std::span<const iovec> parts) override;
    size_t BytesWaiting() const override;
    void Purge(DriverQueues queues) override;
    void ApplySettings(const LineSettings& settings) override;
    bool ReadAppliedSettings(AppliedSettings& settings) const override;
    bool ReadModemLines(ModemLines& lines) const override;
    bool SetModemOutput(ModemOutput line, bool on) override;
    bool SetBreak(bool on) override;
    bool ReadLineCounters(LineCounters& counters) const override;

private:
    class Events;
    friend class Events;

    // The settings a request sets, each confirmed by an answer of the same kind.
    enum Setting : uint8_t {
        BaudRate,
        DataSize,
        Parity,
        StopSize,
        OutboundFlow,
        InboundFlow,
        Dtr,
        Rts,
        Break,
        PurgeData,
        SettingCount
    };
    static std::optional<Setting> SettingOf(const telnet::ComPortRequest& request);
    static std::optional<Setting> ControlSetting(uint8_t value);
    // Sends or queues a SET-CONTROL; false as Tcp, or when the server refused the option.
    bool RequestControl(const telnet::ComPortRequest& request);

    // All below: with m_mutex held.
    // Receives and decodes into `into`; the data bytes it brought.
    LinkTransfer ReceiveLocked(uint8_t* into, size_t room);
    // Sends or holds (until the server agrees to the option) one COM-PORT-OPTION request.
    void RequestLocked(const telnet::ComPortRequest& request);
    void SendRequestLocked(const telnet::ComPortRequest& request);
    // After the server agreed: the notification masks and the requests held until then.
    void OnAgreedLocked();
    // Sends what m_out holds, as much as the socket takes. False when the line is gone.
    bool SendOutLocked();
    // Sends what the socket takes now and leaves the rest to the write thread.
    void SendQueuedLocked();
    // Ends the link for a peer that broke the protocol's bounds.
    void FailLocked() { m_failed = true; }

    const int m_socket;
    const NetworkScheme m_scheme;
    int m_wake = -1; // raised when the write thread has something to do that it did not wait for

    mutable std::mutex m_mutex;
    bool m_failed = false; // the line is gone or the peer broke the protocol: Ended from now on
    telnet::TelnetNegotiation m_negotiation;
    telnet::TelnetDecoder m_decoder;
    telnet::RemotePortState m_remote;
    LineCounters m_counters;
    bool m_suspended = false;
    // Bytes for the socket in order: the unsent rest of encoded data, answers and requests.
    std::vector<uint8_t> m_out;
    size_t m_outSent = 0; // of m_out, already sent
    std::vector<uint8_t> m_early;
    size_t m_earlyRead = 0;
    // Requests waiting for the server to agree to the option, the last of each setting.
    std::optional<telnet::ComPortRequest> m_held[SettingCount];
    bool m_unconfirmed[SettingCount] = {};
};

} // namespace serial_detail
