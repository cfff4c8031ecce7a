// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/device_watch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

DeviceWatch::DeviceWatch() = default;

DeviceWatch::~DeviceWatch() {
    Stop();
}

void DeviceWatch::Start(const std::string& path, std::function<void()> changed) {
    Stop();
    m_path = path;
    m_changed = std::move(changed);
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DeviceWatch::ReadEvents);
    Arm();
}

void DeviceWatch::Stop() {
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watch = -1;
    m_watchedFolder.clear();
}

// Watches the device's folder, or the nearest folder above it that exists.
void DeviceWatch::Arm() {
    std::string folder = FolderOf(m_path);
    while (!IsFolder(folder) && folder != "/")
        folder = FolderOf(folder);
    if (folder == m_watchedFolder)
        return;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
    m_watch =
        ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
    m_watchedFolder = m_watch >= 0 ? folder : std::string();
}

void DeviceWatch::ReadEvents() {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            changed = changed || event->len > 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    // A folder on the way to the device may have come back: watch nearer to it.
    Arm();
    if (changed && m_changed)
        m_changed();
}
