// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/comm_settings.h"
#include "serial/device_identity.h"
#include "serial/line_status.h"
#include "serial/net/network_port_name.h"
#include "serial/port_message_channel.h"
#include "serial/uucp_lock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Raised by OpenPort. what() is the fixed message; Reason() says what the system reported, for
// example "Permission denied: /dev/ttyUSB0", and is empty when there is nothing to add.
class ECommsError : public std::runtime_error {
public:
    explicit ECommsError(const std::string& message, std::string reason = {});
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

// A received block as the port delivered it: its number since the port opened (the first is 1),
// its length and when its read completed.
struct ReceivedBlock {
    uint64_t number = 0;
    uint16_t length = 0;
    BlockTime time;
};

class TComm;
using TReceiveDataEvent =
    std::function<void(TComm& sender, const uint8_t* buffer, uint16_t bufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm& sender, uint32_t eventMask)>;
using TModemStateChangeEvent = std::function<void(TComm& sender, uint32_t modemEvent)>;
using TSendDataEmptyEvent = std::function<void(TComm& sender)>;
using TNotifyEvent = std::function<void(TComm& sender)>;

// What became of an open that connects to a port on another machine: opened, or the error that
// OpenPort would have raised, as ECommsError's message and reason.
struct PortOpenResult {
    bool opened = false;
    std::string message;
    std::string reason;
};
using TOpenResultEvent = std::function<void(TComm& sender, const PortOpenResult& result)>;

// Lists the serial devices that "COM1", "COM2", ... stand for, in that order.
using TDeviceLister = std::function<std::vector<std::string>()>;
// Tells what makes the device at a path itself (see serial/device_identity.h).
using TDeviceIdentifier = std::function<DeviceIdentity(const std::string& devicePath)>;

// What became of an attempt to open a lost device again.
struct ReconnectOutcome {
    enum class Result {
        NotTheLostDevice, // nothing there, or another device: not opened
        Opened,
        Taken, // it is back, but another program's lock file claims it: not opened
    };
    Result result = Result::NotTheLostDevice;
    LockCheck takenBy; // for Taken
};

class TReadThread;
class TWriteThread;
namespace serial_detail {
class NetworkConnector;
class NetworkLink;
class PortLink;
struct PortShared;
} // namespace serial_detail

// One serial device with its line settings and timeouts. While the port is open a read thread
// and a write thread run; their messages come back through the message channel and are raised as
// the On... events on the main thread.
//
// Every member is called on the main thread, the thread that runs the channel's handler. The
// channel must outlive the component. Destroying an open component closes the port first.
class TComm {
public:
    explicit TComm(PortMessageChannel& messages);
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Opens and configures the device named by CommName and starts both threads. "COMn" is the
    // n-th serial device present now (see serial/port_names.h); a name starting with "/" is a
    // device path. Throws ECommsError; after a failure the port is closed, except for "This
    // serial port already opened", which leaves the open port as it was.
    //
    // A port on another machine ("rfc2217://HOST:PORT", "tcp://HOST:PORT", given as CommName
    // or listed as a COM device) is connected to on a thread of its own: OpenPort returns at
    // once, IsConnecting() is true until OnOpenResult tells, on the main thread, whether the
    // port opened (then IsOpen()) or why not. Only a name that cannot be parsed, or a thread
    // that cannot be started, throws at once. Such a port takes no lock file.
    void OpenPort();
    // Opens the port again with the settings as they are now. While CommName is the name the
    // port was last opened under, that opens the same device: a change of settings does not
    // move the session to another device, whatever the COM names stand for meanwhile. Another
    // name is resolved anew, as OpenPort does. Throws as OpenPort does. A port on another
    // machine is connected to again as OpenPort does it: OnOpenResult tells the outcome.
    void ReopenPort();
    // Opens the device the port last used again, after it went away, if the device now at its
    // path is that device by the rules of serial/device_identity.h (checked again on the opened
    // descriptor), and no other program's lock file claims it. What its driver has received
    // already (a board's first words after it started) is kept for the read thread, not purged.
    // Throws ECommsError when the device is there but cannot be opened yet.
    ReconnectOutcome ReconnectPort();
    // Connects again to the port on another machine that the port last used, after the
    // connection was lost: as OpenPort, the result comes through OnOpenResult; what the server
    // sent before is not purged. False, and nothing starts, while the port is open or
    // connecting or when the last port was a local device. Throws as OpenPort does.
    bool ReconnectNetworkPort();
    // A connection to a port on another machine is being made (see OpenPort).
    bool IsConnecting() const { return m_connector != nullptr; }
    // How the open or connecting port is reached when it is on another machine; nothing for a
    // local device or a closed port.
    std::optional<NetworkScheme> NetworkPortScheme() const;
    // The line settings and modem lines asked of a port on another machine that its server
    // has not confirmed (by name: "baud rate", "data bits", "parity", "stop bits",
    // "flow control", "DTR", "RTS", "break"); empty for a local device, a closed port and
    // tcp://, which asks nothing.
    std::vector<std::string> UnconfirmedSettings() const;
    // The device the port used when it was last open, as it was identified then.
    const DeviceIdentity& LastDevice() const { return m_lastDevice; }
    const std::string& LastDevicePath() const { return m_lastDevice.description.devicePath; }
    // The bytes WriteBytes queued that the port never sent, because the device failed or the
    // port closed first; counted when the port last closed.
    size_t UnsentBytes() const { return m_unsentBytes; }
    // Stops both threads and closes the device; returns when both threads have ended. Messages
    // already posted are still delivered afterwards. While connecting, stops the attempt:
    // OnOpenResult does not follow. Does nothing when closed.
    void ClosePort();
    bool IsOpen() const { return m_link != nullptr; }
    // The device the open port uses; empty when closed.
    const std::string& DevicePath() const { return m_devicePath; }

    // Queues a private copy of the bytes for the write thread; the caller may reuse its buffer
    // at once. True means queued, not sent. False when the port is closed, its write thread has
    // ended, the length is 0, the queue would grow beyond MaxBytesQueued, or no memory could be
    // had.
    bool WriteBytes(const uint8_t* buffer, uint16_t length);
    // Bytes WriteBytes queued that have not been written yet; 0 when closed.
    size_t BytesQueued() const;
    // The bound of the write queue: what the fastest rate the port selector lists (1228800 baud,
    // 122880 bytes a second) sends in about half a minute, as much as the received bytes in
    // flight may hold. A line that does not take the bytes (CTS low, XOFF, a far end that reads
    // nothing) cannot make the program hold more; bytes beyond it are refused.
    static constexpr size_t MaxBytesQueued = 4 * 1024 * 1024;

    // What the open port's driver and line are doing, read from the driver when asked. Nothing
    // when the port is closed or the driver cannot tell: a pseudo-terminal has no modem lines
    // and no line counters.
    std::optional<AppliedSettings> AppliedLineSettings() const;
    // The driver's counters since the port was opened.
    std::optional<LineCounters> LineCountersSinceOpen() const;
    std::optional<ModemLines> ModemLineState() const;
    // Counted since the port was last opened; kept after ClosePort until the next OpenPort.
    TrafficCounters Traffic() const;

    // Raise or drop DTR or RTS at once. When the driver takes it, DtrControl or RtsControl
    // follows (enable or disable), so that a later re-apply of the settings keeps the line as
    // set; an RTS that the driver's handshake drove is handed to the setting. False, and
    // nothing changes, when the port is closed or the device has no such line.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    // Starts or ends a break: the transmit line held at space. The caller times it. A break
    // still on when the port closes is ended first. False when closed or the driver refuses.
    bool SetBreak(bool on);

    // Replaces the device list that COM names resolve against (the sysfs scan by default).
    void SetDeviceLister(TDeviceLister lister);
    // The devices COM1, COM2, ... stand for now.
    std::vector<std::string> Devices() const { return m_deviceLister(); }
    // Replaces what identifies a device (IdentifyDevice by default).
    void SetDeviceIdentifier(TDeviceIdentifier identifier) { m_identify = std::move(identifier); }

    // Where the port's lock files go while it is open (see serial/uucp_lock.h);
    // DefaultLockDirectory() by default, empty for none. A port another live program has locked
    // there is refused as busy, and so is one whose lock file cannot be told.
    void SetLockDirectory(std::string directory) { m_lockDirectory = std::move(directory); }

    // Published properties, each a field of the line settings or the timeouts. Setters do
    // nothing when the value is unchanged; otherwise they store it and, while open, re-apply the
    // line settings or the timeouts at once. CommName and Parity are only stored: they take
    // effect at the next OpenPort. Outx_DsrFlow, DsrSensitivity, TxContinueOnXoff, XonLimit and
    // XoffLimit are stored and read back but never applied: Linux has no such settings (see
    // LineSettings).
    const std::string& CommName() const { return m_commName; }
    void SetCommName(const std::string& value) { m_commName = value; }
    uint32_t BaudRate() const { return m_line.baudRate; }
    void SetBaudRate(uint32_t value) { SetLineProperty(&LineSettings::baudRate, value); }
    bool ParityCheck() const { return m_line.parityCheck; }
    void SetParityCheck(bool value) { SetLineProperty(&LineSettings::parityCheck, value); }
    bool Outx_CtsFlow() const { return m_line.outxCtsFlow; }
    void SetOutx_CtsFlow(bool value) { SetLineProperty(&LineSettings::outxCtsFlow, value); }
    bool Outx_DsrFlow() const { return m_line.outxDsrFlow; }
    void SetOutx_DsrFlow(bool value) { SetLineProperty(&LineSettings::outxDsrFlow, value); }
    TDtrControl DtrControl() const { return m_line.dtrControl; }
    void SetDtrControl(TDtrControl value) { SetLineProperty(&LineSettings::dtrControl, value); }
    bool DsrSensitivity() const { return m_line.dsrSensitivity; }
    void SetDsrSensitivity(bool value) { SetLineProperty(&LineSettings::dsrSensitivity, value); }
    bool TxContinueOnXoff() const { return m_line.txContinueOnXoff; }
    void SetTxContinueOnXoff(bool value) {
        SetLineProperty(&LineSettings::txContinueOnXoff, value);
    }
    bool Outx_XonXoffFlow() const { return m_line.outxXonXoffFlow; }
    void SetOutx_XonXoffFlow(bool value) { SetLineProperty(&LineSettings::outxXonXoffFlow, value); }
    bool Inx_XonXoffFlow() const { return m_line.inxXonXoffFlow; }
    void SetInx_XonXoffFlow(bool value) { SetLineProperty(&LineSettings::inxXonXoffFlow, value); }
    bool ReplaceWhenParityError() const { return m_line.replaceWhenParityError; }
    void SetReplaceWhenParityError(bool value) {
        SetLineProperty(&LineSettings::replaceWhenParityError, value);
    }
    bool IgnoreNullChar() const { return m_line.ignoreNullChar; }
    void SetIgnoreNullChar(bool value) { SetLineProperty(&LineSettings::ignoreNullChar, value); }
    TRtsControl RtsControl() const { return m_line.rtsControl; }
    void SetRtsControl(TRtsControl value) { SetLineProperty(&LineSettings::rtsControl, value); }
    uint16_t XonLimit() const { return m_line.xonLimit; }
    void SetXonLimit(uint16_t value) { SetLineProperty(&LineSettings::xonLimit, value); }
    uint16_t XoffLimit() const { return m_line.xoffLimit; }
    void SetXoffLimit(uint16_t value) { SetLineProperty(&LineSettings::xoffLimit, value); }
    TByteSize ByteSize() const { return m_line.byteSize; }
    void SetByteSize(TByteSize value) { SetLineProperty(&LineSettings::byteSize, value); }
    TParity Parity() const { return m_line.parity; }
    void SetParity(TParity value) { m_line.parity = value; }
    TStopBits StopBits() const { return m_line.stopBits; }
    void SetStopBits(TStopBits value) { SetLineProperty(&LineSettings::stopBits, value); }
    uint8_t XonChar() const { return m_line.xonChar; }
    void SetXonChar(uint8_t value) { SetLineProperty(&LineSettings::xonChar, value); }
    uint8_t XoffChar() const { return m_line.xoffChar; }
    void SetXoffChar(uint8_t value) { SetLineProperty(&LineSettings::xoffChar, value); }
    uint8_t ReplacedChar() const { return m_line.replacedChar; }
    void SetReplacedChar(uint8_t value) { SetLineProperty(&LineSettings::replacedChar, value); }
    uint32_t ReadIntervalTimeout() const { return m_timeouts.readInterval; }
    void SetReadIntervalTimeout(uint32_t value) { SetTimeout(&CommTimeouts::readInterval, value); }
    uint32_t ReadTotalTimeoutMultiplier() const { return m_timeouts.readTotalMultiplier; }
    void SetReadTotalTimeoutMultiplier(uint32_t value) {
        SetTimeout(&CommTimeouts::readTotalMultiplier, value);
    }
    uint32_t ReadTotalTimeoutConstant() const { return m_timeouts.readTotalConstant; }
    void SetReadTotalTimeoutConstant(uint32_t value) {
        SetTimeout(&CommTimeouts::readTotalConstant, value);
    }
    uint32_t WriteTotalTimeoutMultiplier() const { return m_timeouts.writeTotalMultiplier; }
    void SetWriteTotalTimeoutMultiplier(uint32_t value) {
        SetTimeout(&CommTimeouts::writeTotalMultiplier, value);
    }
    uint32_t WriteTotalTimeoutConstant() const { return m_timeouts.writeTotalConstant; }
    void SetWriteTotalTimeoutConstant(uint32_t value) {
        SetTimeout(&CommTimeouts::writeTotalConstant, value);
    }

    // Events, raised on the main thread by the messages of the threads. Unassigned events are
    // skipped. The buffer of OnReceiveData holds bufferLength bytes and a 0 after them; it is
    // valid only during the call. During OnReceiveData, and until the next block,
    // LastReceivedBlock() tells the block's number and time.
    TReceiveDataEvent OnReceiveData;
    TNotifyEvent OnRequestHangup;
    TReceiveErrorEvent OnReceiveError;
    TModemStateChangeEvent OnModemStateChange;
    TSendDataEmptyEvent OnSendDataEmpty;
    TOpenResultEvent OnOpenResult;
    const ReceivedBlock& LastReceivedBlock() const { return m_lastBlock; }
    // Bytes as each read brings them, before the read completes their block (which a quiet
    // line completes only after the read interval): for what must answer at once. They come
    // again in their block. Main thread; an empty handler stops the tap.
    using TArrivalEvent =
        std::function<void(TComm& sender, std::span<const uint8_t> bytes, BlockTime time)>;
    void SetOnBytesArrived(TArrivalEvent handler);

    // Received bytes handed to the main thread but not yet handled. When the main thread falls
    // this far behind, the read thread pauses and leaves further bytes in the driver.
    static constexpr size_t MaxBytesInFlight = 4 * 1024 * 1024;
    size_t BytesInFlight() const;

private:
    template <typename T> void SetLineProperty(T LineSettings::*field, T value) {
        if (m_line.*field == value)
            return;
        m_line.*field = value;
        if (IsOpen())
            ApplyLineSettings();
    }
    void SetTimeout(uint32_t CommTimeouts::*field, uint32_t value) {
        if (m_timeouts.*field == value)
            return;
        m_timeouts.*field = value;
        if (IsOpen())
            ApplyTimeouts();
    }

    // What an open does with the bytes the driver received before it.
    enum class DriverInput { Purge, Keep };
    // The steps of OpenPort; each throws ECommsError.
    void OpenPath(const std::string& path);
    void OpenAt(const std::string& path, DriverInput input = DriverInput::Purge,
                std::uint64_t expectedDevice = 0);
    // Configures an open link and starts the threads.
    void StartSession(std::unique_ptr<serial_detail::PortLink> link, const std::string& path,
                      DriverInput input);
    void StartConnect(const std::string& name, DriverInput input);
    void FinishConnect();
    void CancelConnect();
    std::unique_ptr<serial_detail::PortLink> OpenDevice(const std::string& path,
                                                        std::uint64_t expectedDevice);
    void CreateSignals();
    template <typename Thread, typename... Extra>
    void StartThread(std::unique_ptr<Thread>& thread, const char* failure, Extra... extra);
    // Stops the threads that run and closes the signals and the link: the end of ClosePort,
    // and what a failed open undoes.
    void Release();

    void ApplyLineSettings();
    void ApplyTimeouts();
    void StopReader();
    void StopWriter();
    void HandleNotice(PortMessage& message);
    [[noreturn]] void FailOpen(const std::string& message, const std::string& reason);

    std::unique_ptr<TReadThread> m_readerThread;
    std::unique_ptr<TWriteThread> m_writerThread;
    std::unique_ptr<serial_detail::PortLink> m_link;     // the open port; none while closed
    serial_detail::NetworkLink* m_networkLink = nullptr; // m_link, when on another machine
    std::unique_ptr<serial_detail::NetworkConnector> m_connector; // while connecting
    std::string m_connectName;                                    // what the connector connects to
    std::string m_connectCommName; // the CommName it was started under
    DriverInput m_connectInput = DriverInput::Purge;
    uint32_t m_connectAttempt = 0; // counts the connects; results of earlier ones are stale
    int m_stopSignal = -1;
    int m_budgetSignal = -1;
    PortMessageChannel& m_messages;
    std::unique_ptr<serial_detail::PortShared> m_shared;
    TArrivalEvent m_onArrived;
    TDeviceLister m_deviceLister;
    std::string m_devicePath;
    TDeviceIdentifier m_identify = [](const std::string& path) { return IdentifyDevice(path); };
    DeviceIdentity m_lastDevice; // kept after close, for ReopenPort and ReconnectPort
    std::string m_lastCommName;  // the name the last device was opened under
    uint32_t m_session = 0;      // counts the openings; hang-ups of earlier ones are stale
    ReceivedBlock m_lastBlock;
    size_t m_unsentBytes = 0;
    std::string m_lockDirectory;
    PortLock m_lock;
    bool m_breakOn = false;
    std::optional<LineCounters> m_countersAtOpen;
    TrafficCounters m_received; // bytesSent is kept by the write thread in m_shared

    std::string m_commName = "COM1";
    LineSettings m_line;
    CommTimeouts m_timeouts;
};
