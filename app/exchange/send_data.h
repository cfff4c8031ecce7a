// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/send_frame.h"
#include "exchange/traffic_block.h"

#include <cstddef>
#include <cstdint>

class TForm1;

// Send Data: sends the Send Data Area as hexadecimal pairs or, in the COM-10 display base, as
// characters, one write request per byte. A text longer than the 2048-byte staging area is sent
// whole, in order, as far as the port's write queue takes it; the notice says how many bytes
// were not sent. While the port waits for its lost device, the text is read and checked as
// usual and then refused. The bytes queued are handed on to `sent` as one Send Data run.
void Button12Click(TForm1& form, const TrafficHandOver& sent);

// The one way the Send Data Area goes out, for Send Data and the send tools alike. Main thread.

// How a send ended. Every refusal has been told the user with its notice.
enum class SendOutcome {
    Sent,       // every byte queued (an empty area queues nothing)
    NotOpen,    // the port was not opened with Open COM
    DeviceLost, // the port waits for its lost device
    Unsent,     // the port did not take every byte
};

// Sends the Send Data Area as Send Data does: refused while the port is not open; labels Edit3
// with the display base, reads the area in it (a character that is no hexadecimal digit throws
// EConvertError before anything is queued), appends what `additions` add to that form, refuses
// while the port waits for its lost device, and queues the bytes one write request each, telling
// how many the port did not take. SendArea is zero afterwards, unless the text did not convert.
SendOutcome SendDataArea(TForm1& form, const TrafficHandOver& sent,
                         const FrameAdditions& additions);

// The refusals of a send, each with its notice: the port is not open; it waits for its device.
void TellNotOpen(TForm1& form);
void TellWaitingForDevice(TForm1& form);
// Bytes the port refused are never sent: the user is told how many, and why.
void TellUnsent(TForm1& form, std::size_t unsent);

// Queues the bytes one write request each, staged through SendArea a slice at a time, stopping
// at the first request the port refuses; what was queued is handed on to `sent` as one run,
// stamped when queuing began. Returns how many were queued.
std::size_t QueueBytes(TForm1& form, const TrafficHandOver& sent, const std::uint8_t* bytes,
                       std::size_t count);
