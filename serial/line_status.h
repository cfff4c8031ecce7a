// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an open port's driver and line are doing, as the component reads it back: the settings
// the driver took, its line counters, the modem lines, and the traffic through the component.

#include "serial/comm_settings.h"

#include <cstdint>

// The line settings the driver holds, which may differ from those asked for: a driver may round
// a baud rate or refuse it and keep its previous one, and a pseudo-terminal keeps 8 data bits
// and no parity whatever it is told.
struct AppliedSettings {
    uint32_t baudRate = 0;
    TByteSize byteSize = TByteSize::_8;
    TParity parity = TParity::None;
    // Two stop bits with 5 data bits are 1.5 on the line, and read back as _1_5.
    TStopBits stopBits = TStopBits::_1;
    bool rtsCtsFlow = false;
    bool xonXoffOut = false; // the driver stops sending on XOFF
    bool xonXoffIn = false;  // the driver sends XOFF when its input queue fills
    bool operator==(const AppliedSettings&) const = default;
};

// The driver's interrupt counters of a UART: line errors, ring and carrier-detect changes.
struct LineCounters {
    int rng = 0, dcd = 0, frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    bool operator==(const LineCounters&) const = default;
};

// The modem lines: the four inputs and the two outputs as the driver has them now.
struct ModemLines {
    bool cts = false, dsr = false, dcd = false, ri = false;
    bool dtr = false, rts = false;
    bool operator==(const ModemLines&) const = default;
};

// Counted by the component since the port was last opened.
struct TrafficCounters {
    uint64_t bytesReceived = 0;  // delivered through OnReceiveData
    uint64_t blocksReceived = 0; // OnReceiveData calls
    uint64_t bytesSent = 0;      // written to the driver by the write thread
};
