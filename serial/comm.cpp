// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/comm.h"

#include "serial/net/network_connect.h"
#include "serial/net/network_link.h"
#include "serial/open_advice.h"
#include "serial/port_names.h"
#include "serial/port_shared.h"
#include "serial/read_thread.h"
#include "serial/serial_device.h"
#include "serial/write_thread.h"

#include <cerrno>
#include <exception>

using namespace serial_detail;

ECommsError::ECommsError(const std::string& message, std::string reason)
    : std::runtime_error(message), m_reason(std::move(reason)) {}

// The shared state starts with a budget of MaxBytesInFlight. The channel's handler captures this
// object, so the destructor has to remove it before the object goes away.
TComm::TComm(PortMessageChannel& messages)
    : m_messages(messages), m_shared(std::make_unique<PortShared>(MaxBytesInFlight)),
      m_deviceLister([] { return ListSerialDevices(); }), m_lockDirectory(DefaultLockDirectory()) {
    m_messages.SetHandler([this](PortMessage& message) { HandleNotice(message); });
}

TComm::~TComm() {
    // ClosePort joins the read and write threads before the handler that points at this object is
    // removed.
    ClosePort();
    // Messages still queued are dropped from here on; their blocks go with them.
    m_messages.SetHandler(nullptr);
}

void TComm::SetDeviceLister(TDeviceLister lister) {
    m_deviceLister = std::move(lister);
}

size_t TComm::BytesInFlight() const {
    return m_shared->budget.InFlight();
}

// FailOpen never returns. The cases in OpenDevice's switch rely on this and have no break.
void TComm::FailOpen(const std::string& message, const std::string& reason) {
    throw ECommsError(message, reason);
}

namespace {

// What the user can do about a device that would not open, on a line of its own.
std::string Advice(int error, const std::string& path) {
    // Only permission and busy errors get advice. When there is none, the result stays empty, so
    // no stray newline follows the reason. For EACCES on a path, the result is a newline followed
    // by PermissionAdvice(path).
    std::string advice;
    if (error == EACCES || error == EPERM)
        advice = PermissionAdvice(path);
    else if (error == EBUSY)
        advice = BusyAdvice(path);
    return advice.empty() ? advice : "\n" + advice;
}

// Releases what a half-done open took unless the open completes.
class ReleaseUnlessOpened {
public:
    explicit ReleaseUnlessOpened(std::function<void()> release) : m_release(std::move(release)) {}
    // The release runs at most once, because copies are deleted and Opened clears the function. If
    // Opened is never reached, any throw out of the open still ends here.
    ~ReleaseUnlessOpened() {
        if (m_release)
            m_release();
    }
    ReleaseUnlessOpened(const ReleaseUnlessOpened&) = delete;
    ReleaseUnlessOpened& operator=(const ReleaseUnlessOpened&) = delete;
    void Opened() { m_release = nullptr; }

private:
    std::function<void()> m_release;
};

} // namespace

void TComm::OpenPort() {
    // Throwing here leaves the running port or connect untouched. The reason names the open device
    // path, or the address being connected to.
    if (IsOpen() || IsConnecting())
        FailOpen("This serial port already opened", IsOpen() ? m_devicePath : m_connectName);
    const std::string path = ResolvePortName(m_commName, m_deviceLister());
    // ResolvePortName gives an empty path when CommName stands for no device present now, for
    // example COM3 when only two devices are listed.
    if (path.empty())
        FailOpen("Error opening serial port", "No serial device is present as " + m_commName);
    OpenPath(path);
}

void TComm::ReopenPort() {
    // OpenPort handles every case but one: while open or connecting it throws "already opened",
    // and a first open or a changed CommName resolves the name anew. Only a closed port under its
    // last name reuses the last path, so COM renumbering cannot move the session to another
    // device.
    if (IsOpen() || IsConnecting() || LastDevicePath().empty() || m_commName != m_lastCommName)
        return OpenPort();
    OpenPath(LastDevicePath());
}

void TComm::OpenPath(const std::string& path) {
    // A network name starts an asynchronous connect and returns at once. A local device opens
    // before this returns. Both purge what the driver held.
    if (IsNetworkPortName(path))
        StartConnect(path, DriverInput::Purge);
    else
        OpenAt(path);
}

ReconnectOutcome TComm::ReconnectPort() {
    const std::string path = LastDevicePath();
    // Network ports never come back through here; ReconnectNetworkPort handles them.
    if (IsNetworkPortName(path))
        return {};
    const DeviceIdentity now = m_identify(path);
    if (IsOpen() || !IsSameDevice(m_lastDevice, now))
        return {};
    // The lock is only checked here. OpenAt then takes it, and it may still refuse if another
    // program locks the port in between.
    if (!m_lockDirectory.empty()) {
        if (std::optional<LockCheck> refusal = LockRefusal(m_lockDirectory, path))
            return {ReconnectOutcome::Result::Taken, *refusal};
    }
    // The expected device number lets the open check the descriptor's identity again. Keep leaves
    // the bytes the device sent on its return for the read thread. OpenAt may still throw.
    OpenAt(path, DriverInput::Keep, now.deviceNumber);
    return {ReconnectOutcome::Result::Opened, {}};
}

void TComm::OpenAt(const std::string& path, DriverInput input, std::uint64_t expectedDevice) {
    // On any throw from the lock, the device open or the session start, Release undoes whatever
    // was done. It skips threads that never started and releases the lock if it was taken.
    ReleaseUnlessOpened guard([this] { Release(); });
    // The lock comes first, as other serial programs take it: whoever has it may open.
    if (!m_lockDirectory.empty()) {
        if (const std::optional<LockCheck> refusal = m_lock.Take(m_lockDirectory, path))
            FailOpen("Error opening serial port",
                     SystemReason(EBUSY, path) + "\n" + LockAdvice(*refusal));
    }
    StartSession(OpenDevice(path, expectedDevice), path, input);
    guard.Opened();
}

void TComm::StartSession(std::unique_ptr<PortLink> link, const std::string& path,
                         DriverInput input) {
    // The link is stored first so that Release can close it if a later step throws.
    m_link = std::move(link);
    m_networkLink = dynamic_cast<NetworkLink*>(m_link.get());
    m_devicePath = path;
    if (m_networkLink) {
        // An address is itself: there is no device to identify.
        m_lastDevice = {};
    } else {
        m_lastDevice = m_identify(path);
    }
    m_lastDevice.description.devicePath = path;
    m_lastCommName = m_commName;
    // The session number travels with the threads' messages. HandleNotice drops hang-ups and
    // arrivals from earlier sessions by comparing against it.
    ++m_session;

    // Keep still purges the output queue, but the bytes received before this open stay in the
    // driver.
    m_link->Purge(input == DriverInput::Purge ? DriverQueues::Both : DriverQueues::Output);
    // The timeouts and settings are published before the threads start, so the threads start with
    // them.
    ApplyTimeouts();
    ApplyLineSettings();
    m_received = {};
    m_shared->bytesSent.store(0, std::memory_order_relaxed);
    LineCounters counters;
    // The counters are cleared first, so a driver that cannot read them leaves
    // LineCountersSinceOpen with nothing.
    m_countersAtOpen.reset();
    if (m_link->ReadLineCounters(counters))
        m_countersAtOpen = counters;
    // The signals must exist before the threads, because ThreadLinks carries the stop signal.
    CreateSignals();
    StartThread(m_readerThread, "Unable to create read thread");
    StartThread(m_writerThread, "Unable to create write thread", MaxBytesQueued);
}

void TComm::StartConnect(const std::string& name, DriverInput input) {
    const NetworkNameParse parsed = ParseNetworkPortName(name);
    if (!parsed.name)
        FailOpen("Error opening serial port", parsed.problem + "\n" + name);
    // The attempt number goes back in lParam. HandleNotice ignores results from any connect that
    // has since been cancelled or superseded.
    const uint32_t attempt = ++m_connectAttempt;
    try {
        m_connector = std::make_unique<NetworkConnector>(*parsed.name, [this, attempt] {
            // The connecting thread only posts; FinishConnect then runs on the main thread through
            // the channel.
            m_messages.Post(PortMessage{NOTICE_CONNECTED, 0, attempt, nullptr, {}});
        });
    } catch (const std::exception& e) {
        FailOpen("Error opening serial port", e.what());
    }
    // The connect fields are set only after the connector was built, so a throw leaves
    // IsConnecting false.
    m_connectName = FormatNetworkPortName(*parsed.name);
    m_connectCommName = m_commName;
    m_connectInput = input;
}

// The connecting thread has posted its last: taking its result waits for nothing.
void TComm::FinishConnect() {
    NetworkConnectResult connected = m_connector->TakeResult();
    // The connector is reset before OnOpenResult runs, so the handler sees IsConnecting false.
    m_connector.reset();
    // This runs from the message handler, so failures are not thrown. They become the result,
    // which OnOpenResult receives whether or not the port opened.
    PortOpenResult result{true, {}, {}};
    if (connected.link) {
        ReleaseUnlessOpened guard([this] { Release(); });
        try {
            StartSession(std::move(connected.link), m_connectName, m_connectInput);
            // The name the connect began under, whatever CommName became meanwhile.
            m_lastCommName = m_connectCommName;
            guard.Opened();
        } catch (const ECommsError& e) {
            result = {false, e.what(), e.Reason()};
        }
    } else {
        result = {false, connected.message, connected.reason};
    }
    if (OnOpenResult)
        OnOpenResult(*this, result);
}

void TComm::CancelConnect() {
    // Once the connector is gone, a late NOTICE_CONNECTED fails the check in HandleNotice and is
    // dropped.
    m_connector.reset();
}

bool TComm::ReconnectNetworkPort() {
    if (IsOpen() || IsConnecting() || !IsNetworkPortName(LastDevicePath()))
        return false;
    // StartConnect records the current CommName. The last name is saved beforehand and put back,
    // so FinishConnect keeps the session under its old name even if CommName has changed.
    const std::string commName = m_lastCommName;
    StartConnect(LastDevicePath(), DriverInput::Keep);
    m_connectCommName = commName; // the same session goes on
    return true;
}

std::optional<NetworkScheme> TComm::NetworkPortScheme() const {
    if (m_networkLink)
        return m_networkLink->Scheme();
    // While connecting, the scheme is read back from m_connectName, which FormatNetworkPortName
    // produced from a parsed name.
    if (IsConnecting())
        if (const std::optional<NetworkPortName> name = ParseNetworkPortName(m_connectName).name)
            return name->scheme;
    return std::nullopt;
}

std::vector<std::string> TComm::UnconfirmedSettings() const {
    return m_networkLink ? m_networkLink->UnconfirmedSettings() : std::vector<std::string>{};
}

std::unique_ptr<PortLink> TComm::OpenDevice(const std::string& path, std::uint64_t expectedDevice) {
    OpenResult opened = OpenSerialDevice(path, expectedDevice);
    // Each failure case calls FailOpen, which throws. Only None reaches the return.
    switch (opened.failure) {
    case OpenFailure::None:
        break;
    case OpenFailure::CannotOpen:
        FailOpen("Error opening serial port", opened.reason + Advice(opened.error, path));
    case OpenFailure::NotCharDevice:
        FailOpen("File handle is not a comm handle ", opened.reason);
    case OpenFailure::NotSerial:
        FailOpen("Cannot setup comm buffer", opened.reason);
    }
    return std::move(opened.link);
}

void TComm::CreateSignals() {
    m_stopSignal = CreateSignal();
    // The second signal is tried only if the first exists. A single check therefore covers both,
    // with errno left by whichever call failed.
    m_budgetSignal = m_stopSignal >= 0 ? CreateSignal() : -1;
    if (m_budgetSignal < 0)
        FailOpen("Unable to create event", SystemReason(errno, m_devicePath));
    m_shared->budget.SetWakeFd(m_budgetSignal);
}

template <typename Thread, typename... Extra>
void TComm::StartThread(std::unique_ptr<Thread>& thread, const char* failure, Extra... extra) {
    try {
        // The extra arguments are passed on to the thread's constructor; the writer gets its queue
        // bound this way.
        thread = std::make_unique<Thread>(
            ThreadLinks{*m_link, m_stopSignal, m_messages, *m_shared, m_session}, extra...);
        thread->Start();
    } catch (const std::exception& e) {
        // A thread that failed to start is dropped, so Release does not join it.
        thread.reset();
        FailOpen(failure, e.what());
    }
}

void TComm::ClosePort() {
    // A connect in progress is cancelled even when no port is open.
    CancelConnect();
    if (IsOpen())
        Release();
}

// Stops whatever threads run, then closes the signals and the link.
void TComm::Release() {
    // The threads stop first because they use the signals and the link. The wake descriptor is
    // cleared before its signal closes, and the break ends while the link still exists. The lock
    // goes last, after the device has been closed.
    StopReader();
    StopWriter();
    m_shared->budget.SetWakeFd(-1);
    CloseSignal(m_budgetSignal);
    m_budgetSignal = -1;
    CloseSignal(m_stopSignal);
    m_stopSignal = -1;
    if (m_breakOn)
        m_link->SetBreak(false);
    m_breakOn = false;
    m_networkLink = nullptr;
    m_link.reset();
    m_lock.Release();
    m_devicePath.clear();
}

void TComm::StopReader() {
    if (!m_readerThread)
        return;
    // Both stops raise the same stop signal, so the writer may see it already raised. Join returns
    // only after the thread has ended, and it posts nothing more.
    RaiseSignal(m_stopSignal);
    m_link->Purge(DriverQueues::Input);
    m_readerThread->Join();
    m_readerThread.reset();
}

void TComm::StopWriter() {
    if (!m_writerThread)
        return;
    RaiseSignal(m_stopSignal);
    m_link->Purge(DriverQueues::Output);
    m_writerThread->Join();
    // UnsentBytes is read after the join, once the queue can no longer change.
    m_unsentBytes = m_writerThread->UnsentBytes();
    m_writerThread.reset();
}

bool TComm::WriteBytes(const uint8_t* buffer, uint16_t length) {
    // A length is at most 65535, since it is a uint16_t. The write thread makes the private copy
    // and enforces the MaxBytesQueued bound.
    if (!m_writerThread || length == 0 || buffer == nullptr)
        return false;
    return m_writerThread->PostWrite(buffer, length);
}

size_t TComm::BytesQueued() const {
    return m_writerThread ? m_writerThread->BytesQueued() : 0;
}

std::optional<AppliedSettings> TComm::AppliedLineSettings() const {
    AppliedSettings settings;
    // IsOpen is checked first, so m_link is never dereferenced while closed. The same pattern
    // holds in the readers below.
    if (!IsOpen() || !m_link->ReadAppliedSettings(settings))
        return std::nullopt;
    return settings;
}

std::optional<LineCounters> TComm::LineCountersSinceOpen() const {
    LineCounters now;
    if (!IsOpen() || !m_countersAtOpen || !m_link->ReadLineCounters(now))
        return std::nullopt;
    // The counters since open are the difference from the snapshot taken in StartSession.
    return CountersSince(*m_countersAtOpen, now);
}

std::optional<ModemLines> TComm::ModemLineState() const {
    ModemLines lines;
    if (!IsOpen() || !m_link->ReadModemLines(lines))
        return std::nullopt;
    return lines;
}

TrafficCounters TComm::Traffic() const {
    TrafficCounters traffic = m_received;
    // The received counts are kept on the main thread by HandleNotice. Only bytesSent comes from
    // the write thread, and a relaxed load suffices for a lone count.
    traffic.bytesSent = m_shared->bytesSent.load(std::memory_order_relaxed);
    return traffic;
}

bool TComm::SetDtr(bool on) {
    if (!IsOpen() || !m_link->SetModemOutput(ModemOutput::Dtr, on))
        return false;
    // The setting follows only once the driver has accepted the change.
    m_line.dtrControl = on ? TDtrControl::DtrEnable : TDtrControl::DtrDisable;
    return true;
}

bool TComm::SetRts(bool on) {
    if (!IsOpen() || !m_link->SetModemOutput(ModemOutput::Rts, on))
        return false;
    // This is computed before the setting is overwritten; afterwards it would always read Enable
    // or Disable.
    const bool driverDrove = m_line.rtsControl == TRtsControl::RtsHandshake ||
                             m_line.rtsControl == TRtsControl::RtsTransmissionAvailable;
    m_line.rtsControl = on ? TRtsControl::RtsEnable : TRtsControl::RtsDisable;
    // Ends the handshake or the RS-485 mode that drove RTS, which would otherwise undo the
    // switch; the re-apply sets RTS as the setting now says.
    if (driverDrove)
        ApplyLineSettings();
    return true;
}

bool TComm::SetBreak(bool on) {
    if (!IsOpen() || !m_link->SetBreak(on))
        return false;
    // Release reads m_breakOn to end a break that is still on when the port closes.
    m_breakOn = on;
    return true;
}

void TComm::ApplyLineSettings() {
    ReceiveOptions options;
    options.ignoreNullChar = m_line.ignoreNullChar;
    // Marking errors needs both the parity check and replacement to be on.
    options.errorsMarked = m_line.parityCheck && m_line.replaceWhenParityError;
    options.replacedChar = m_line.replacedChar;
    // The receive options are stored in the shared state, where the read thread can load them
    // without a lock.
    m_shared->receiveOptions.store(options.Pack());
    m_link->ApplySettings(m_line);
}

void TComm::SetOnBytesArrived(TArrivalEvent handler) {
    m_onArrived = std::move(handler);
    // An empty handler stores false and stops the tap.
    m_shared->tapArrivals.store(static_cast<bool>(m_onArrived), std::memory_order_relaxed);
}

void TComm::ApplyTimeouts() {
    m_shared->timeouts.Store(m_timeouts);
}

void TComm::HandleNotice(PortMessage& message) {
    switch (message.message) {
    case NOTICE_DATA: {
        // wParam is the block's byte count. The counts rise before the handler runs, so the
        // handler sees its own block counted.
        m_received.bytesReceived += message.wParam;
        ++m_received.blocksReceived;
        // The block is released and its bytes leave the in-flight count even if the handler
        // throws.
        struct BlockRelease {
            TComm& comm;
            PortMessage& message;
            ~BlockRelease() {
                message.data.reset();
                comm.m_shared->budget.Give(message.wParam);
            }
        } release{*this, message};
        // For a 2048-byte block, the length is 2048, and the budget gets those 2048 bytes back
        // when release leaves scope.
        m_lastBlock = {m_received.blocksReceived, static_cast<uint16_t>(message.wParam),
                       message.time};
        if (OnReceiveData)
            OnReceiveData(*this, message.data.get(), static_cast<uint16_t>(message.wParam));
        break;
    }
    case NOTICE_ARRIVED: {
        // The bytes are returned to the budget even when the arrival belongs to an earlier session
        // or no tap is set. Only the handler call is skipped.
        const std::unique_ptr<uint8_t[]> bytes = std::move(message.data);
        m_shared->budget.Give(message.wParam);
        if (m_onArrived && message.lParam == m_session)
            m_onArrived(*this, {bytes.get(), message.wParam}, message.time);
        break;
    }
    case NOTICE_ERROR:
        if (OnReceiveError)
            OnReceiveError(*this, message.lParam);
        break;
    case NOTICE_HANGUP:
        if (OnRequestHangup && message.lParam == m_session)
            OnRequestHangup(*this);
        break;
    case NOTICE_MODEM:
        if (OnModemStateChange)
            OnModemStateChange(*this, message.lParam);
        break;
    case NOTICE_TX_EMPTY:
        if (OnSendDataEmpty)
            OnSendDataEmpty(*this);
        break;
    case NOTICE_CONNECTED:
        // Only the current attempt counts, and only while its connector exists. Results of
        // cancelled or superseded connects are dropped.
        if (m_connector && message.lParam == m_connectAttempt)
            FinishConnect();
        break;
    default:
        break;
    }
}
