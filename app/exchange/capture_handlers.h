// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class CaptureReplay;
class CaptureWriter;
class QMenu;
class TComm;
class TForm1;

// Capture and replay, from the Receive Data Area's context menu and the command line.

// The Receive Data Area's context menu: the edit's own entries, then "Start capture…" (or "Stop
// capture" while one runs) and "Replay capture…", for ConnectContextMenu.
QMenu* CreateReceiveAreaMenu(TForm1& form, CaptureWriter& capture, CaptureReplay& replay);

// Start capture…: asks for the file, then starts capturing into it.
void StartCaptureClick(TForm1& form, CaptureWriter& capture, const CaptureReplay& replay);

// Starts capturing into `path`; when the file cannot be created, the error box says why. The
// file being replayed and the port's own serial device are refused: a capture would empty the
// one before it is read, and write the lines onto the line.
void StartCapture(CaptureWriter& capture, const CaptureReplay& replay, const TComm& comm,
                  const QString& path);
// Stop capture; a capture the file system did not take whole within a second is told as cut
// short.
void StopCapture(CaptureWriter& capture);
// A capture that can no longer be written has stopped: the error box says why.
void CaptureFailed(const QString& path, const QString& reason);

// Plays the received blocks of a capture back into the window (see CaptureReplay) at `speed`;
// when the file cannot be opened, the error box says why.
void StartReplay(CaptureReplay& replay, const QString& path, double speed);
// Replay capture…: asks for the file and the speed, then plays it.
void ReplayCaptureClick(TForm1& form, CaptureReplay& replay);
// A line of the replayed file that is not a capture line has stopped the replay.
void ReplayFailed(const QString& file, qint64 line, const QString& problem);
