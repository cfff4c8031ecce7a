// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

class QSocketNotifier;

// Tells when a device path may have come back: whenever an entry of that name is created, moved
// in, or changes its permissions in its folder (as udev sets them just after the node appears),
// through inotify on the folder, which also sees links and pseudo-terminals. Where the folder
// itself is gone (/dev/serial/by-id disappears with the last USB device), the nearest folder
// above it is watched until it comes back, and a watched folder that is removed is replaced by
// its nearest one again. Where inotify cannot be had (its per-user limit is often used up by
// editors and file managers), the path is looked at once a second instead. Main thread only.
class DeviceWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int PollEveryMs = 1000;

    DeviceWatch();
    ~DeviceWatch() override;

    // Starts watching `path`; `changed` runs on every such change.
    void Start(const std::string& path, std::function<void()> changed);
    void Stop();
    bool Watching() const { return m_fd >= 0 || m_poll.isActive(); }
    // Whether the kernel tells of the changes, rather than a look once a second.
    bool Notified() const { return m_fd >= 0; }

private:
    void Arm();
    void ReadEvents();
    void StartPolling();
    void Poll();

    std::string m_path;
    std::function<void()> m_changed;
    int m_fd = -1;
    int m_watch = -1;
    std::string m_watchedFolder;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_poll;
    std::string m_lastSeen; // what the path led to at the last look
};
