// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CaptureWriter;
class TForm1;

// Send Data: sends the Send Data Area as hexadecimal pairs or, in the COM-10 display base, as
// characters, one write request per byte. A text longer than the 2048-byte staging area is sent
// whole, in order, as far as the port's write queue takes it; the notice says how many bytes
// were not sent. While the port waits for its lost device, the text is read and checked as
// usual and then refused. A running capture records the bytes queued.
void Button12Click(TForm1& form, CaptureWriter& capture);
