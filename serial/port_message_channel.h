// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/monotonic_clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The numbers of the messages the port threads post to the main thread.
inline constexpr uint32_t NOTICE_DATA = 1025;      // wParam: byte count, data: the bytes and a 0
inline constexpr uint32_t NOTICE_ERROR = 1026;     // lParam: CE_ line-error flags
inline constexpr uint32_t NOTICE_HANGUP = 1027;    // the device failed or went away
inline constexpr uint32_t NOTICE_MODEM = 1028;     // lParam: 4 ring, 8 carrier detect changed
inline constexpr uint32_t NOTICE_TX_EMPTY = 1029;  // the write queue ran dry
inline constexpr uint32_t NOTICE_CONNECTED = 1030; // lParam: the connect attempt that ended
// wParam: byte count, data: bytes just read, ahead of the block they will be part of; lParam:
// the session. Posted only while the component taps arrivals (TComm::SetOnBytesArrived).
inline constexpr uint32_t NOTICE_ARRIVED = 1031;

// Line-error flags carried by NOTICE_ERROR.
inline constexpr uint32_t CE_RXOVER = 0x01;
inline constexpr uint32_t CE_OVERRUN = 0x02;
inline constexpr uint32_t CE_RXPARITY = 0x04;
inline constexpr uint32_t CE_FRAME = 0x08;
inline constexpr uint32_t CE_BREAK = 0x10;

// Modem bits carried by NOTICE_MODEM.
inline constexpr uint32_t MODEM_RING = 4;
inline constexpr uint32_t MODEM_CARRIER = 8;

// When something happened to the bytes, such as a received block's read completing:
// microseconds on the monotonic clock (std::chrono::steady_clock) and since 1970 UTC.
struct BlockTime {
    int64_t monotonicUs = 0;
    int64_t wallUs = 0;

    static BlockTime Now() {
        return {MonotonicUs(), std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count()};
    }
};

// One message: a message number, a word and a long parameter. A NOTICE_DATA message owns its
// received block (wParam bytes followed by one 0 byte) and carries its time; the block is
// released with the message, whether or not anyone handled it.
struct PortMessage {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    std::unique_ptr<uint8_t[]> data;
    BlockTime time;
};

// Carries messages from any thread to one handler that runs on the main thread, one message at a
// time, in posting order.
class PortMessageChannel {
public:
    using Handler = std::function<void(PortMessage&)>;

    virtual ~PortMessageChannel() = default;

    // Any thread. Returns false when the message could not be queued; it is then dropped.
    virtual bool Post(PortMessage message) = 0;

    // Main thread. Sets the handler of delivered messages; an empty handler drops them.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    // Main thread: hands one message to the handler.
    void Deliver(PortMessage& message) {
        if (m_handler)
            m_handler(message);
    }

private:
    Handler m_handler;
};
