// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: the translation of the line settings to termios and to the modem lines.

#include "serial/comm_settings.h"
#include "serial/line_status.h"

#include <termios.h>

namespace serial_detail {

// Raw mode: no echo, no canonical input, no signals, no translation of characters either way;
// the receiver on and modem-status lines ignored for open and read. Leaves the speed alone.
void SetRawMode(termios& tio);
void SetDataBits(termios& tio, TByteSize byteSize);
// Mark and space parity use the stick-parity bit. `check` turns on input parity checking;
// `markErrors` has the driver mark bytes with errors (0xFF 0x00 prefix) so the read path can
// replace them.
void SetParity(termios& tio, TParity parity, bool check, bool markErrors);
// One and a half stop bits is the two-stop-bit setting, which UARTs send as 1.5 with 5 data bits.
void SetStopBits(termios& tio, TStopBits stopBits);
// CTS out-flow and RTS handshake are both the driver's RTS/CTS flow control.
void SetFlowControl(termios& tio, const LineSettings& settings);

// The whole translation: `current` with every setting above replaced. The speed bits are kept;
// the exact rate is set separately.
termios MapLineSettings(const termios& current, const LineSettings& settings);

// The other way: the settings a termios holds, as far as MapLineSettings sets them. The baud
// rate is left 0; it is read separately.
AppliedSettings ReadBackSettings(const termios& tio);

// Which modem lines to raise and drop (TIOCM_ bits) after the settings are applied. Lines under
// handshake control are in neither mask.
struct ModemLineChange {
    int raise = 0;
    int drop = 0;
};
ModemLineChange MapModemLines(const LineSettings& settings);

} // namespace serial_detail
