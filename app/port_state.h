// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TForm1;

// One named answer to each question the handlers ask about the port. Each reads one thing, the
// one its handlers are specified to read; they differ in the states that lie between a plain
// open and a plain close (a wait for a lost device, a reopen that failed).

// Has Open COM opened the port, with no Close COM since? The session is open for the user,
// also while it waits for a lost device or after a reopen failed. Reads PortOpened.
bool IsSessionOpen(const TForm1& form);
// Is the session waiting for its lost device to come back? Reads WaitingForPort.
bool IsWaitingForDevice(const TForm1& form);
// Does the port count as open for About and the port selectors? Reads whether Open COM is
// disabled.
bool PortCountsAsOpen(const TForm1& form);
// Is the device open right now? Reads the component.
bool IsDeviceOpen(const TForm1& form);
