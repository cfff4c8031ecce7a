// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Another program run beside the one under test (socat, minicom, flock, sleep), started with a
// plain fork and exec. QProcess starts programs with vfork semantics, which ThreadSanitizer
// cannot follow in a process with threads: every thread started afterwards would end the test.
// The program is killed and reaped when the ChildProgram goes, however the test ends.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram() { Kill(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts `program` (found on PATH) with `arguments` and the test's environment, with the
    // variables in `extra` set or replaced. Its standard output and error go to a pipe that
    // Output() reads; its standard input is a pipe that stays open until CloseInput(). False
    // when it could not be started.
    bool Start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& extra = {}) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        // Everything the child needs is made before the fork: after it, the child only execs.
        std::vector<QByteArray> argumentBytes{path.toLocal8Bit()};
        for (const QString& argument : arguments)
            argumentBytes.push_back(argument.toLocal8Bit());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : extra.keys())
            environment.insert(name, extra.value(name));
        std::vector<QByteArray> environmentBytes;
        for (const QString& variable : environment.toStringList())
            environmentBytes.push_back(variable.toLocal8Bit());
        std::vector<char*> argv, envp;
        for (QByteArray& bytes : argumentBytes)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        for (QByteArray& bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);

        int output[2], input[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(input, O_CLOEXEC) != 0) {
            ::close(output[0]);
            ::close(output[1]);
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_output = output[0];
        m_input = input[1];
        ::fcntl(m_output, F_SETFL, O_NONBLOCK);
        return m_pid > 0;
    }

    pid_t Pid() const { return m_pid; }

    // What the program has written so far, waiting up to `timeoutMs` for the first of it.
    QByteArray Output(int timeoutMs = 0) {
        pollfd entry{m_output, POLLIN, 0};
        if (m_output >= 0 && ::poll(&entry, 1, timeoutMs) > 0) {
            char chunk[4096];
            for (ssize_t n; (n = ::read(m_output, chunk, sizeof chunk)) > 0;)
                m_read.append(chunk, n);
        }
        return m_read;
    }

    void CloseInput() {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

    // Waits up to `timeoutMs` for the program to end; its exit status, or -1 while it runs.
    int WaitForExit(int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (m_pid > 0) {
            int status = 0;
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid) {
                Output();
                m_pid = -1;
                CloseFiles();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (ended < 0 || waited.elapsed() >= timeoutMs)
                return -1;
            Output(10);
            if (m_output < 0)
                ::usleep(10000);
        }
        return -1;
    }

    // Kills the program and reaps it.
    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        CloseFiles();
    }

private:
    void CloseFiles() {
        CloseInput();
        if (m_output >= 0)
            ::close(m_output);
        m_output = -1;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_input = -1;
    QByteArray m_read;
};
