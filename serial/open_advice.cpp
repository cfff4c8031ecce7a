// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/open_advice.h"

#include "serial/file_info.h"
#include "serial/port_description.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace serial_detail;

namespace {

std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

// The groups the account is in, as the group database has them now.
std::vector<gid_t> AccountGroups(const passwd& account) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        ::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    return groups;
}

// The groups this process runs with: those of the login it was started from.
std::vector<gid_t> SessionGroups() {
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    groups.push_back(::getegid());
    return groups;
}

bool Contains(const std::vector<gid_t>& groups, gid_t gid) {
    return std::ranges::find(groups, gid) != groups.end();
}

struct Holder {
    int pid;
    std::string command;
};

// The processes that have the device open, as far as /proc lets this process see.
std::vector<Holder> Holders(const std::string& device) {
    std::vector<Holder> holders;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return holders;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* fd = ::readdir(dir)) {
            if (fd->d_name[0] != '.' && RealPath(fds + "/" + fd->d_name) == device) {
                holders.push_back({std::stoi(pid), ReadFirstLine("/proc/" + pid + "/comm")});
                break;
            }
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return holders;
}

std::string ModemManagerAdvice(const std::string& devicePath) {
    const PortDescription port = DescribePort(devicePath);
    const std::string match =
        port.vendorId.empty() ? "KERNEL==\"" + devicePath.substr(devicePath.rfind('/') + 1) + "\""
                              : "ATTRS{idVendor}==\"" + port.vendorId + "\", ATTRS{idProduct}==\"" +
                                    port.productId + "\"";
    return " ModemManager opens new USB modem devices to probe them. To make it leave this one "
           "alone, put the line\n    " +
           match +
           ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\ninto /etc/udev/rules.d/99-serial.rules, run "
           "sudo udevadm control --reload, and plug the device in again.";
}

} // namespace

std::string PermissionAdvice(const std::string& devicePath) {
    struct stat status {};
    const passwd* account = ::getpwuid(::geteuid());
    if (::stat(devicePath.c_str(), &status) != 0 || account == nullptr)
        return {};
    const std::string group = GroupName(status.st_gid);
    const std::string user = account->pw_name;
    if (!Contains(AccountGroups(*account), status.st_gid))
        return "The device belongs to the group " + group + ", and the account " + user +
               " is not in it. To fix that, run\n    sudo usermod -aG " + group + " " + user +
               "\nthen log out and in again.";
    if (!Contains(SessionGroups(), status.st_gid))
        return "The account " + user + " is in the group " + group +
               ", but this session began before it was added: log out and in again.";
    return "The device's group " + group +
           " may not read and write it. To let it, run\n    sudo "
           "chmod g+rw " +
           devicePath + "\nor give the device MODE=\"0660\" in a udev rule.";
}

std::string BusyAdvice(const std::string& devicePath) {
    const std::string device = RealPath(devicePath);
    const std::vector<Holder> holders = device.empty() ? std::vector<Holder>{} : Holders(device);
    if (holders.empty())
        return "Another program has it open; which one could not be seen (sudo fuser -v " +
               devicePath + " tells).";
    std::string advice = "It is open in";
    for (size_t i = 0; i < holders.size(); ++i)
        advice += (i == 0 ? " " : ", ") + holders[i].command + " (process " +
                  std::to_string(holders[i].pid) + ")";
    advice += ".";
    const bool modemManager = std::ranges::any_of(
        holders, [](const Holder& holder) { return holder.command == "ModemManager"; });
    if (modemManager && device.find("/ttyACM") != std::string::npos)
        advice += ModemManagerAdvice(devicePath);
    return advice;
}

std::string LockAdvice(const LockHolder& holder) {
    const std::string who = holder.command.empty()
                                ? "process " + std::to_string(holder.pid)
                                : holder.command + " (process " + std::to_string(holder.pid) + ")";
    return "It is taken by " + who + ", according to its lock file " + holder.lockFile + ".";
}
