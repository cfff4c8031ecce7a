// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

// Tells when a device path may have come back: whenever an entry of that name is created, moved
// in, or changes its permissions in its folder (as udev sets them just after the node appears),
// through inotify on the folder, which also sees links and pseudo-terminals. Where the folder
// itself is gone (/dev/serial/by-id disappears with the last USB device), the nearest folder
// above it is watched until it comes back. No polling. Main thread only.
class DeviceWatch : public QObject {
    Q_OBJECT
public:
    DeviceWatch();
    ~DeviceWatch() override;

    // Starts watching `path`; `changed` runs on every such change.
    void Start(const std::string& path, std::function<void()> changed);
    void Stop();
    bool Watching() const { return m_fd >= 0; }

private:
    void Arm();
    void ReadEvents();

    std::string m_path;
    std::function<void()> m_changed;
    int m_fd = -1;
    int m_watch = -1;
    std::string m_watchedFolder;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
