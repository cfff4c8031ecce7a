// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/port_waiter.h"

#include "app/form1.h"
#include "app/form2.h"

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// "COM1（/dev/ttyUSB0）"
QString PortName(const TComm& comm) {
    return QStringLiteral("%1（%2）")
        .arg(QString::fromStdString(comm.CommName()),
             QString::fromStdString(comm.LastDevice().devicePath));
}

} // namespace

PortWaiter::PortWaiter(TForm1& form) : m_form(form) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PortWaiter::TryReopen);
}

void PortWaiter::DeviceLost() {
    TComm& comm = m_form.Comm1;
    comm.ClosePort();
    m_form.State.WaitingForPort = true;
    QString body = PortName(comm) + QStringLiteral("已断开，正在等待它重新连接……");
    if (const size_t unsent = comm.UnsentBytes())
        body += QStringLiteral("有%1字节未能发送。").arg(unsent);
    m_form.ShowNotice(body, NoticeAttention);
    m_watch.Start(comm.LastDevice().devicePath, [this] { DeviceChanged(); });
    DeviceChanged(); // it may be there again already
}

void PortWaiter::Stop() {
    m_watch.Stop();
    m_retry.stop();
    m_form.State.WaitingForPort = false;
}

void PortWaiter::DeviceChanged() {
    m_sinceChange.start();
    TryReopen();
}

void PortWaiter::TryReopen() {
    TComm& comm = m_form.Comm1;
    if (!m_form.State.WaitingForPort || !Exists(comm.LastDevice().devicePath))
        return; // the next change will tell
    try {
        // A device at the path that is not the one lost may be the lost one whose links udev
        // has not made yet: it is tried again, but never opened.
        if (comm.LastDeviceIsBack()) {
            comm.ReconnectPort();
            Stop();
            m_form.ShowNotice(PortName(comm) + QStringLiteral("已重新连接！"), NoticeSuccess);
            return;
        }
    } catch (const ECommsError&) {
        // Still busy or not yet accessible: tried again below.
    }
    if (m_sinceChange.elapsed() < RetryForMs)
        m_retry.start(RetryEveryMs);
}

void Comm1RequestHangup(TForm1& form, PortWaiter& waiter) {
    if (form.State.PortOpened != 0 && !form.State.WaitingForPort)
        waiter.DeviceLost();
}
