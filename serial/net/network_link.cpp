// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/net/network_link.h"

#include "serial/net/telnet_encoder.h"
#include "serial/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace serial_detail {

using telnet::ComPortAnswer;
using telnet::ComPortCommand;
using telnet::ComPortControl;
using telnet::ComPortRequest;
using Agreement = telnet::TelnetNegotiation::ComPortAgreement;

namespace {

constexpr int SendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;
// What m_out may hold unsent: one encoded chunk of data and the link's own bytes.
constexpr size_t MaxOutBytes =
    NetworkLink::MaxControlBytes + telnet::MaxEncodedSize(NetworkLink::MaxWriteChunk);

constexpr const char* SettingNames[] = {
    "baud rate",    "data bits", "parity", "stop bits", "flow control",
    "flow control", "DTR",       "RTS",    "break",     "purge",
};

} // namespace

// The decoder's findings, taken in with the link's mutex held: data is moved down to the front
// of the buffer it was read into, which the decoding never overtakes.
class NetworkLink::Events final : public telnet::DecoderEvents {
public:
    Events(NetworkLink& link, uint8_t* into) : m_link(link), m_into(into) {}
    size_t Produced() const { return m_produced; }

    void OnData(std::span<const uint8_t> bytes) override {
        std::memmove(m_into + m_produced, bytes.data(), bytes.size());
        m_produced += bytes.size();
    }

    void OnOption(telnet::Verb verb, uint8_t option) override {
        telnet::TelnetNegotiation& negotiation = m_link.m_negotiation;
        const Agreement before = negotiation.ComPort();
        if (const std::optional<telnet::OptionRequest> answer = negotiation.Receive(verb, option))
            telnet::AppendOption(m_link.m_out, answer->verb, answer->option);
        m_link.m_decoder.SetTransmission(negotiation.ServerSendsBinary()
                                             ? telnet::Transmission::Binary
                                             : telnet::Transmission::Text);
        const Agreement after = negotiation.ComPort();
        if (before != Agreement::Agreed && after == Agreement::Agreed)
            m_link.OnAgreedLocked();
        else if (after == Agreement::Refused)
            std::fill(std::begin(m_link.m_held), std::end(m_link.m_held), std::nullopt);
    }

    void OnComPort(const telnet::ComPortMessage& message) override {
        LineCounters& counters = m_link.m_counters;
        switch (message.kind) {
        case ComPortAnswer::FlowControlSuspend:
            m_link.m_suspended = true;
            return;
        case ComPortAnswer::FlowControlResume:
            m_link.m_suspended = false;
            RaiseSignal(m_link.m_wake);
            return;
        case ComPortAnswer::LineState:
            // Counted as a UART's driver counts, so that the read thread reports them alike.
            counters.overrun += (message.value & telnet::line_state::OverrunError) != 0;
            counters.parity += (message.value & telnet::line_state::ParityError) != 0;
            counters.frame += (message.value & telnet::line_state::FramingError) != 0;
            counters.brk += (message.value & telnet::line_state::BreakDetect) != 0;
            return;
        case ComPortAnswer::ModemState:
            counters.rng += (message.value & telnet::modem_state::TrailingEdgeRing) != 0;
            counters.dcd += (message.value & telnet::modem_state::DeltaCarrier) != 0;
            telnet::RecordAnswer(m_link.m_remote, message);
            return;
        case ComPortAnswer::Signature:
            if (message.bytes.empty())
                telnet::AppendSignature(m_link.m_out, "Tessavane");
            return;
        default:
            break;
        }
        if (!telnet::RecordAnswer(m_link.m_remote, message) && message.kind != ComPortAnswer::Purge)
            return;
        if (const std::optional<Setting> setting = SettingOfAnswer(message))
            m_link.m_unconfirmed[*setting] = false;
    }

    void OnSubnegotiation(uint8_t, std::span<const uint8_t>) override {}
    void OnCommand(uint8_t) override {}

private:
    // An answer has the number of the command it answers.
    static_assert(static_cast<int>(ComPortAnswer::Control) ==
                      static_cast<int>(ComPortCommand::SetControl) &&
                  static_cast<int>(ComPortAnswer::Purge) ==
                      static_cast<int>(ComPortCommand::PurgeData));
    static std::optional<Setting> SettingOfAnswer(const telnet::ComPortMessage& message) {
        if (message.kind == ComPortAnswer::Unknown)
            return std::nullopt;
        return SettingOf({static_cast<ComPortCommand>(message.kind), message.value});
    }

    NetworkLink& m_link;
    uint8_t* m_into;
    size_t m_produced = 0;
};

NetworkLink::NetworkLink(int socket, NetworkScheme scheme)
    : m_socket(socket), m_scheme(scheme), m_wake(CreateSignal()) {
    if (m_wake < 0) {
        const int error = errno;
        ::close(m_socket);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    if (m_scheme == NetworkScheme::Rfc2217) {
        for (const telnet::OptionRequest& request : m_negotiation.Start())
            telnet::AppendOption(m_out, request.verb, request.option);
    }
}

NetworkLink::~NetworkLink() {
    ::close(m_socket);
    CloseSignal(m_wake);
}

std::optional<NetworkLink::Setting> NetworkLink::SettingOf(const ComPortRequest& request) {
    switch (request.command) {
    case ComPortCommand::SetBaudRate:
        return BaudRate;
    case ComPortCommand::SetDataSize:
        return DataSize;
    case ComPortCommand::SetParity:
        return Parity;
    case ComPortCommand::SetStopSize:
        return StopSize;
    case ComPortCommand::PurgeData:
        return PurgeData;
    case ComPortCommand::SetControl:
        return ControlSetting(static_cast<uint8_t>(request.value));
    default:
        return std::nullopt;
    }
}

// Which direction of flow control, which modem line or the break a SET-CONTROL value sets.
std::optional<NetworkLink::Setting> NetworkLink::ControlSetting(uint8_t value) {
    switch (static_cast<ComPortControl>(value)) {
    case ComPortControl::RequestFlow:
    case ComPortControl::NoFlow:
    case ComPortControl::XonXoffFlow:
    case ComPortControl::HardwareFlow:
    case ComPortControl::DcdFlow:
    case ComPortControl::DsrFlow:
        return OutboundFlow;
    case ComPortControl::RequestInboundFlow:
    case ComPortControl::NoInboundFlow:
    case ComPortControl::XonXoffInboundFlow:
    case ComPortControl::HardwareInboundFlow:
    case ComPortControl::DtrInboundFlow:
        return InboundFlow;
    case ComPortControl::RequestBreak:
    case ComPortControl::BreakOn:
    case ComPortControl::BreakOff:
        return Break;
    case ComPortControl::RequestDtr:
    case ComPortControl::DtrOn:
    case ComPortControl::DtrOff:
        return Dtr;
    case ComPortControl::RequestRts:
    case ComPortControl::RtsOn:
    case ComPortControl::RtsOff:
        return Rts;
    }
    return std::nullopt;
}

std::string NetworkLink::GreetingWords() const {
    std::lock_guard lock(m_mutex);
    std::string words;
    for (const uint8_t byte : m_early) {
        if (byte == '\r' || byte == '\n') {
            if (!words.empty())
                break;
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F)
            words += static_cast<char>(byte);
        if (words.size() == MaxWordsLength)
            break;
    }
    return words;
}

NetworkLink::Greeting NetworkLink::AwaitAgreement(int stopSignal,
                                                  std::chrono::steady_clock::time_point deadline) {
    if (m_scheme == NetworkScheme::Tcp)
        return Greeting::Agreed;
    uint8_t buffer[4096];
    for (;;) {
        bool sending;
        {
            std::lock_guard lock(m_mutex);
            switch (m_negotiation.ComPort()) {
            case Agreement::Agreed:
                // A server may agree before it has opened its device, then fail to open it and
                // close: the port's first answer tells that it is open.
                if (m_remote.settings.baudRate != 0)
                    return Greeting::Agreed;
                break;
            case Agreement::Refused:
                return Greeting::Refused;
            case Agreement::Pending:
                break;
            }
            if (!SendOutLocked())
                return Greeting::Closed;
            sending = m_outSent < m_out.size();
            if (m_early.size() >= MaxEarlyBytes)
                return Greeting::Silent;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Greeting::Silent;
        pollfd fds[2] = {{stopSignal, POLLIN, 0},
                         {m_socket, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0}};
        if (::poll(fds, 2, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            return Greeting::Closed;
        if (fds[0].revents != 0)
            return Greeting::Stopped;
        std::lock_guard lock(m_mutex);
        const LinkTransfer read =
            ReceiveLocked(buffer, std::min(sizeof buffer, MaxEarlyBytes - m_early.size()));
        if (read.outcome == LinkTransfer::Outcome::Ended ||
            read.outcome == LinkTransfer::Outcome::Invalid)
            return Greeting::Closed;
        m_early.insert(m_early.end(), buffer, buffer + read.bytes);
    }
}

Agreement NetworkLink::ComPort() const {
    std::lock_guard lock(m_mutex);
    return m_negotiation.ComPort();
}

std::vector<std::string> NetworkLink::UnconfirmedSettings() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (int setting = 0; setting < PurgeData; ++setting) {
        const std::string name = SettingNames[setting];
        if (m_unconfirmed[setting] && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

bool NetworkLink::Suspended() const {
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

LinkWait NetworkLink::WriteWait(bool dataWaiting) {
    std::lock_guard lock(m_mutex);
    // Cleared before the state is looked at: whatever changes it from here raises it again.
    ClearSignal(m_wake);
    // A link that failed while nothing was to be written is reported by the read thread.
    if ((m_failed && dataWaiting) || (!m_failed && m_outSent < m_out.size()) ||
        (dataWaiting && !m_suspended))
        return {m_socket, POLLOUT};
    return {m_wake, POLLIN};
}

LinkTransfer NetworkLink::Flush() {
    std::lock_guard lock(m_mutex);
    if (m_failed || !SendOutLocked())
        return {LinkTransfer::Outcome::Ended};
    return {m_outSent < m_out.size() ? LinkTransfer::Outcome::WouldBlock
                                     : LinkTransfer::Outcome::Moved};
}

LinkTransfer NetworkLink::Read(uint8_t* into, size_t room) {
    std::lock_guard lock(m_mutex);
    if (m_earlyRead < m_early.size()) {
        const size_t count = std::min(room, m_early.size() - m_earlyRead);
        std::memcpy(into, m_early.data() + m_earlyRead, count);
        m_earlyRead += count;
        if (m_earlyRead == m_early.size()) {
            m_early = {};
            m_earlyRead = 0;
        }
        return {LinkTransfer::Outcome::Moved, count};
    }
    return ReceiveLocked(into, room);
}

LinkTransfer NetworkLink::ReceiveLocked(uint8_t* into, size_t room) {
    if (m_failed)
        return {LinkTransfer::Outcome::Ended};
    ssize_t n;
    while ((n = ::recv(m_socket, into, room, MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return {LinkTransfer::Outcome::WouldBlock};
    if (n < 0 && errno == EBADF)
        return {LinkTransfer::Outcome::Invalid};
    if (n <= 0) {
        // Closed by the peer (0) or reset: the line is gone.
        m_failed = true;
        return {LinkTransfer::Outcome::Ended};
    }
    if (m_scheme == NetworkScheme::Tcp)
        return {LinkTransfer::Outcome::Moved, static_cast<size_t>(n)};

    Events events(*this, into);
    if (!m_decoder.Feed(std::span<const uint8_t>(into, static_cast<size_t>(n)), events) ||
        m_out.size() - m_outSent > MaxOutBytes)
        FailLocked();
    if (!m_failed)
        SendQueuedLocked();
    // The data decoded is handed over even when the line went with it (a server that says why
    // it closes, then resets the connection our answers reach): the next read ends.
    if (m_failed && events.Produced() == 0)
        return {LinkTransfer::Outcome::Ended};
    return {LinkTransfer::Outcome::Moved, events.Produced()};
}

LinkTransfer NetworkLink::Write(std::span<const iovec> parts) {
    std::lock_guard lock(m_mutex);
    if (m_failed || !SendOutLocked())
        return {LinkTransfer::Outcome::Ended};
    if (m_outSent < m_out.size() || m_suspended)
        return {LinkTransfer::Outcome::WouldBlock};
    if (m_scheme == NetworkScheme::Tcp) {
        msghdr message{};
        message.msg_iov = const_cast<iovec*>(parts.data());
        message.msg_iovlen = parts.size();
        ssize_t n;
        while ((n = ::sendmsg(m_socket, &message, SendFlags)) < 0 && errno == EINTR) {
        }
        if (n >= 0)
            return {n > 0 ? LinkTransfer::Outcome::Moved : LinkTransfer::Outcome::WouldBlock,
                    static_cast<size_t>(n)};
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {LinkTransfer::Outcome::WouldBlock};
        m_failed = true;
        return {errno == EBADF ? LinkTransfer::Outcome::Invalid : LinkTransfer::Outcome::Ended};
    }

    // Encoded a chunk at a time into m_out, which is empty here; what the socket does not take
    // now stays there and goes before anything else.
    const telnet::Transmission mode = m_negotiation.ClientSendsBinary()
                                          ? telnet::Transmission::Binary
                                          : telnet::Transmission::Text;
    size_t taken = 0;
    for (const iovec& part : parts) {
        const size_t count = std::min(part.iov_len, MaxWriteChunk - taken);
        telnet::AppendData(m_out, {static_cast<const uint8_t*>(part.iov_base), count}, mode);
        taken += count;
        if (taken == MaxWriteChunk)
            break;
    }
    if (!SendOutLocked())
        return {LinkTransfer::Outcome::Ended};
    return {LinkTransfer::Outcome::Moved, taken};
}

bool NetworkLink::SendOutLocked() {
    while (m_outSent < m_out.size()) {
        const ssize_t n =
            ::send(m_socket, m_out.data() + m_outSent, m_out.size() - m_outSent, SendFlags);
        if (n > 0) {
            m_outSent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            m_failed = true;
            return false;
        }
    }
    if (m_outSent == m_out.size()) {
        m_out.clear();
        m_outSent = 0;
    } else if (m_outSent >= MaxOutBytes / 2) {
        m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(m_outSent));
        m_outSent = 0;
    }
    return true;
}

size_t NetworkLink::BytesWaiting() const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    const size_t inSocket =
        ::ioctl(m_socket, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
    return inSocket + m_early.size() - m_earlyRead;
}

void NetworkLink::RequestLocked(const ComPortRequest& request) {
    if (m_scheme == NetworkScheme::Tcp)
        return;
    const Agreement agreement = m_negotiation.ComPort();
    if (agreement == Agreement::Refused)
        return;
    const std::optional<Setting> setting = SettingOf(request);
    if (setting)
        m_unconfirmed[*setting] = true;
    if (agreement == Agreement::Agreed)
        SendRequestLocked(request);
    else if (setting)
        m_held[*setting] = request;
}

void NetworkLink::SendRequestLocked(const ComPortRequest& request) {
    telnet::AppendRequest(m_out, request);
    if (m_out.size() - m_outSent > MaxOutBytes)
        FailLocked();
}

void NetworkLink::OnAgreedLocked() {
    SendRequestLocked({ComPortCommand::SetLineStateMask, telnet::NotifiedLineState});
    SendRequestLocked({ComPortCommand::SetModemStateMask, telnet::NotifiedModemState});
    // The port's speed as the server holds it (a SET-BAUDRATE of 0 asks), unless one is set.
    if (!m_held[BaudRate])
        SendRequestLocked({ComPortCommand::SetBaudRate, 0});
    for (std::optional<ComPortRequest>& held : m_held) {
        if (held)
            SendRequestLocked(*held);
        held.reset();
    }
}

void NetworkLink::SendQueuedLocked() {
    // The write thread takes over what the socket does not take now, or finds the line gone.
    if (!SendOutLocked() || m_outSent < m_out.size())
        RaiseSignal(m_wake);
}

void NetworkLink::Purge(DriverQueues queues) {
    std::lock_guard lock(m_mutex);
    if (queues != DriverQueues::Output) {
        m_early = {};
        m_earlyRead = 0;
    }
    if (m_failed)
        return;
    RequestLocked(telnet::PurgeRequest(queues));
    SendQueuedLocked();
}

void NetworkLink::ApplySettings(const LineSettings& settings) {
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return;
    for (const ComPortRequest& request : telnet::LineSettingsRequests(settings))
        RequestLocked(request);
    SendQueuedLocked();
}

bool NetworkLink::RequestControl(const ComPortRequest& request) {
    std::lock_guard lock(m_mutex);
    if (m_scheme == NetworkScheme::Tcp || m_failed || m_negotiation.ComPort() == Agreement::Refused)
        return false;
    RequestLocked(request);
    SendQueuedLocked();
    return true;
}

bool NetworkLink::SetModemOutput(ModemOutput line, bool on) {
    return RequestControl(line == ModemOutput::Dtr ? telnet::DtrRequest(on)
                                                   : telnet::RtsRequest(on));
}

bool NetworkLink::SetBreak(bool on) {
    return RequestControl(telnet::BreakRequest(on));
}

bool NetworkLink::ReadAppliedSettings(AppliedSettings& settings) const {
    std::lock_guard lock(m_mutex);
    if (m_scheme == NetworkScheme::Tcp || m_remote.settings.baudRate == 0)
        return false;
    settings = m_remote.settings;
    return true;
}

bool NetworkLink::ReadModemLines(ModemLines& lines) const {
    std::lock_guard lock(m_mutex);
    if (m_scheme == NetworkScheme::Tcp || m_negotiation.ComPort() != Agreement::Agreed)
        return false;
    lines = m_remote.lines;
    return true;
}

bool NetworkLink::ReadLineCounters(LineCounters& counters) const {
    std::lock_guard lock(m_mutex);
    if (m_scheme == NetworkScheme::Tcp)
        return false;
    counters = m_counters;
    return true;
}

} // namespace serial_detail
