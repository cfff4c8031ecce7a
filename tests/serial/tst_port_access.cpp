// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/comm.h"
#include "serial/pumped_notice_channel.h"
#include "tests/serial/comm_recorder.h"
#include "tests/support/pty_pair.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Who may have a port: the lock files serial programs share, and what an open refused for want
// of permission tells the user to do.
class TstPortAccess : public QObject {
    Q_OBJECT

private slots:
    void liveLockRefusesThePort();
    void staleLockIsIgnored();
    void ownLockWhileOpen();
    void permissionDeniedSaysHowToGetIt();
};

namespace {

QString LockFileOf(const QTemporaryDir& locks, const PtyPair& pty) {
    return locks.filePath("LCK.." +
                          QString::fromStdString(pty.SlavePath()).mid(5).replace('/', '_'));
}

bool WriteLock(const QString& path, pid_t pid) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::number(pid).rightJustified(10, ' ') + "\n") == 11;
}

// A process that lives until it is killed.
pid_t StartSleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

} // namespace

void TstPortAccess::liveLockRefusesThePort() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    QTemporaryDir locks;
    comm.SetLockDirectory(locks.path().toStdString());
    const pid_t holder = StartSleeper();
    QVERIFY(WriteLock(LockFileOf(locks, pty), holder));
    comm.SetCommName(pty.SlavePath());
    try {
        comm.OpenPort();
        QFAIL("a port locked by a live process opened");
    } catch (const ECommsError& error) {
        const QString reason = QString::fromStdString(error.Reason());
        QCOMPARE(QString(error.what()), QStringLiteral("Error opening serial port"));
        QVERIFY2(reason.contains(QStringLiteral("(process %1)").arg(holder)), qPrintable(reason));
        QVERIFY2(reason.contains(LockFileOf(locks, pty)), qPrintable(reason));
    }
    QVERIFY(!comm.IsOpen());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

void TstPortAccess::staleLockIsIgnored() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    QTemporaryDir locks;
    comm.SetLockDirectory(locks.path().toStdString());
    const pid_t gone = StartSleeper();
    ::kill(gone, SIGKILL);
    ::waitpid(gone, nullptr, 0);
    QVERIFY(WriteLock(LockFileOf(locks, pty), gone));
    line.Open();
    QVERIFY(comm.IsOpen());
    QFile lock(LockFileOf(locks, pty));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readAll().trimmed().toInt(), int(::getpid())); // now ours
}

// The lock is in the common format (the process id in ten characters and a newline) while the
// port is open, and gone when it closes.
void TstPortAccess::ownLockWhileOpen() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    QTemporaryDir locks;
    comm.SetLockDirectory(locks.path().toStdString());
    line.Open();
    QFile lock(LockFileOf(locks, pty));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readAll(), QByteArray::number(::getpid()).rightJustified(10, ' ') + "\n");
    comm.ClosePort();
    QVERIFY(!QFile::exists(LockFileOf(locks, pty)));
}

// As an account outside the device's group (a pseudo-terminal belongs to root and the group
// tty), the open is refused and the detail names the group and the command that fixes it.
void TstPortAccess::permissionDeniedSaysHowToGetIt() {
    if (::geteuid() != 0)
        QSKIP("needs root, to try the open as another account");
    PtyPair pty;
    const group* ttyGroup = ::getgrnam("tty");
    if (ttyGroup == nullptr)
        QSKIP("this system has no group tty");
    QVERIFY(::chown(pty.SlavePath().c_str(), 0, ttyGroup->gr_gid) == 0);
    QVERIFY(::chmod(pty.SlavePath().c_str(), 0620) == 0);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The account nobody, in no group but its own.
        std::string reason = "no refusal";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            PumpedNoticeChannel channel;
            TComm comm(channel);
            comm.SetLockDirectory({});
            comm.SetCommName(pty.SlavePath());
            try {
                comm.OpenPort();
            } catch (const ECommsError& error) {
                reason = error.Reason();
            }
        }
        const ssize_t written = ::write(fds[1], reason.data(), reason.size());
        ::_exit(written == static_cast<ssize_t>(reason.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray reason;
    char chunk[512];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        reason.append(chunk, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    QVERIFY2(reason.startsWith("Permission denied"), reason.constData());
    QVERIFY2(reason.contains("belongs to the group tty, and the account nobody is not in it"),
             reason.constData());
    QVERIFY2(reason.contains("sudo usermod -aG tty nobody"), reason.constData());
}

QTEST_GUILESS_MAIN(TstPortAccess)
#include "tst_port_access.moc"
