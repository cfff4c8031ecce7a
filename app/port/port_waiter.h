// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/device_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TForm1;

// A port whose device went away while open (unplugged, or a board that reset its USB serial
// port) waits for the device to come back and opens it again by itself. For the user the session
// stays open meanwhile: Open COM stays disabled, Close COM enabled, the display base as it was.
//
// Only the lost device is taken back (see serial/device_identity.h): a pseudo-terminal named by
// its own path never comes back, so the wait ends at once; a device that comes back claimed by
// another program's lock file is not opened, and the wait ends. An ended wait leaves the session
// as a failed reopen does: the port closed, Open COM disabled, PortOpened 1.
class PortWaiter : public QObject {
    Q_OBJECT
public:
    // How long a device that came back is tried while it is still busy, not yet accessible or not
    // yet recognisable (udev sets its permissions and makes its links just after the node
    // appears, with no further change in the node's folder).
    static constexpr int RetryForMs = 5000;
    static constexpr int RetryEveryMs = 100;

    explicit PortWaiter(TForm1& form);

    // The device went away: releases it (and its lock files), tells the user, and waits for the
    // device to come back at the same path.
    void DeviceLost();
    // Ends the wait without reopening.
    void Stop();
    // How often the device found at the path was compared with the lost one. For tests, which
    // wait on it rather than on the clock.
    int IdentityChecks() const { return m_identityChecks; }

private:
    void DeviceChanged();
    void TryReopen();
    // Ends the wait with a notice the user did not ask for.
    void EndWait(const QString& notice, const QString& caption);

    TForm1& m_form;
    DeviceWatch m_watch;
    QTimer m_retry;
    QElapsedTimer m_sinceChange; // since the device's path last changed
    int m_identityChecks = 0;
};

// OnRequestHangup of Comm1: the device failed or went away. Starts the wait unless the port is
// closed or waiting already.
void Comm1RequestHangup(TForm1& form, PortWaiter& waiter);
