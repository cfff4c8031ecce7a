// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_state.h"

#include "app/form1.h"

#include <QPushButton>

bool IsSessionOpen(const TForm1& form) {
    return form.State.PortOpened != 0;
}

bool IsWaitingForDevice(const TForm1& form) {
    return form.State.WaitingForPort;
}

bool PortCountsAsOpen(const TForm1& form) {
    return !form.Button10->isEnabled();
}

bool IsDeviceOpen(const TForm1& form) {
    return form.Comm1.IsOpen();
}
