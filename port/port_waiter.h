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
class PortWaiter : public QObject {
    Q_OBJECT
public:
    // How long a device that came back is tried while it is still busy or not yet accessible
    // (udev sets its permissions and links just after the node appears).
    static constexpr int RetryForMs = 5000;
    static constexpr int RetryEveryMs = 100;

    explicit PortWaiter(TForm1& form);

    // The device went away: releases it, tells the user, and waits for the device to come back
    // at the same path, with the same identity where its first open knew one.
    void DeviceLost();
    // Ends the wait without reopening.
    void Stop();

private:
    void DeviceChanged();
    void TryReopen();

    TForm1& m_form;
    DeviceWatch m_watch;
    QTimer m_retry;
    QElapsedTimer m_sinceChange; // since the device's path last changed
};

// OnRequestHangup of Comm1: the device failed or went away. Starts the wait unless the port is
// closed or waiting already.
void Comm1RequestHangup(TForm1& form, PortWaiter& waiter);
