// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a user sees it, on screen: the real tessavane8 window on the xcb platform (run
// it under Xvfb), its port open on a pseudo-terminal in COM-16 display, the far end streaming
// the counting pattern at steady rates from a slow sensor's to a fast line's and flat out, and
// not at all (idle, the port open). Each rate is measured twice: without the plot (wave mode
// 无波形显示, "tessavane8") and with it (单字节0-255, dealt as the window deals it,
// "tessavane8+plot"). Per rate it prints the bytes per second shown, bytes lost, the process's
// processor time (the benchmark's own writer and pinger threads left out), paints per second of
// the Receive Data Area and of the chart, resident memory, how long the window takes to answer
// the window system (the round trip of a _NET_WM_PING, median, 99th percentile and maximum), and
// the main thread's own processor time.
//
// With --reference, GTKTerm (if installed) is measured the same way in the same run, given its
// pseudo-terminal on the command line, so that the figures can be read as ratios; what it took
// from the line counts as shown once it has worked through it (a flood leaves it busy long after
// the stream ends). With --port-status each rate is measured a third time with the plot and the
// port status window open ("tessavane8+status"); with --capture each steady rate a third time
// with the plot while everything received is captured into a file ("tessavane8+capture"); with
// --log each steady rate a third time with the plot and the traffic log window open beside the
// main window and following, the window-system ping sent to the log window ("tessavane8+log"),
// after the log was first filled flat out past its budget for the memory it holds; --rate NAME
// measures only the rate of that name ("1.2 MB/s") and leaves out the long text, --plot measures
// only with the plot. With --log, --frames SPEC measures each steady rate once more with the log
// cut into frames of SPEC (the --framing text) in both directions, each checked for a trailing
// CRC-16/MODBUS ("tessavane8+frames"): fixed:8 makes the most frames to cut and check.
// --answer-rules N measures each steady rate once more with the plot and N answer rules on, a
// Modbus slave's for N addresses ("tessavane8+rules").
//
// --stalls measures one run of a session flat out, as a user starts it: without the plot, with
// it, and with it and the traffic log window open ("tessavane8+log"), in that order, the log
// recording throughout from empty; with --reference GTKTerm flat out beside it. Each line then
// also gives the resident memory at the end of the run. bench/run starts it several times, each a
// new process, because what stalls a window (memory first touched, the log filling its budget)
// happens once per process. The three longest events of the main thread in each measurement are
// named after it: what kept the window from answering.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_on_screen [--seconds N] [--reference]
//       [--port-status] [--capture] [--log [--frames SPEC]] [--answer-rules N] [--rate NAME]
//       [--plot] [--stalls]

#include "app/common/selector.h"
#include "app/exchange/capture_handlers.h"
#include "app/exchange/traffic_log_window.h"
#include "app/form1.h"
#include "app/port/port_status_window.h"
#include "bench/exchange/paced_flood.h"
#include "bench/exchange/x_ping.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/answer/answer_rule.h"
#include "exchange/traffic_log.h"
#include "tests/support/process_memory.h"
#include "tests/support/pty_flood.h"
#include "waveform/wave_modes.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Rate {
    const char* name;
    double bytesPerSecond; // 0: flat out; below 0: no stream

    bool Streams() const { return bytesPerSecond >= 0; }
    // A window is pinged every 50 ms while it shows a stream; an idle one once a second, so that
    // its idle figure is its own and not the pings'.
    std::chrono::milliseconds PingPeriod() const {
        return std::chrono::milliseconds(Streams() ? 50 : 1000);
    }
};
// 11.5 KB/s is a sensor at 115200 baud, 1.2 MB/s a line at 12 Mbaud.
constexpr Rate Rates[] = {{"idle", -1},        {"11.5 KB/s", 11.5e3}, {"92 KB/s", 92e3},
                          {"400 KB/s", 400e3}, {"1.2 MB/s", 1.2e6},   {"flat out", 0}};

// The application, timing every event the main thread handles at the top of its event loop: the
// longest ones of a measurement say what kept the window from answering.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct LongEvent {
        double ms;
        double cpuMs; // of it, the main thread's own processor time
        std::string what;
    };
    // Forgets the events timed so far.
    void Restart() {
        std::lock_guard lock(m_mutex);
        m_longest.clear();
    }
    // The longest events since Restart, longest first.
    std::vector<LongEvent> Longest() {
        std::lock_guard lock(m_mutex);
        return m_longest;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = ThreadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = timer.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms >= 2.0)
            Keep(ms, ThreadCpuMs() - cpuBefore, receiver, event);
        return result;
    }

private:
    static constexpr std::size_t Kept = 3;

    static double ThreadCpuMs() {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
    }

    void Keep(double ms, double cpuMs, QObject* receiver, QEvent* event) {
        std::lock_guard lock(m_mutex);
        if (m_longest.size() == Kept && ms <= m_longest.back().ms)
            return;
        std::string what = receiver->metaObject()->className();
        what += " event " + std::to_string(static_cast<int>(event->type()));
        m_longest.push_back({ms, cpuMs, std::move(what)});
        std::ranges::sort(m_longest,
                          [](const LongEvent& a, const LongEvent& b) { return a.ms > b.ms; });
        if (m_longest.size() > Kept)
            m_longest.pop_back();
    }

    int m_depth = 0;
    std::mutex m_mutex;
    std::vector<LongEvent> m_longest;
};

TimedApplication* Timed() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

struct Figures {
    double shownBytesPerSecond = 0;
    std::uint64_t lost = 0;
    double cpuPercent = 0;
    double mainThreadCpuPercent = -1; // -1: not measured
    double areaPaintsPerSecond = -1;  // -1: not measured
    double chartPaintsPerSecond = -1;
    double logPaintsPerSecond = -1; // -1: the traffic log window is closed
    double rssStartMiB = 0;
    double rssPeakMiB = 0;
    double rssEndMiB = 0;
    double pingMedianMs = 0;
    double pingP99Ms = 0;
    double pingMaxMs = 0;
    std::vector<TimedApplication::LongEvent> longestEvents; // of the main thread; tessavane8 only
};

// The value that a share `at` (0 to 1) of the values does not exceed.
double Percentile(std::vector<double> values, double at) {
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(at * values.size()))];
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::ranges::max_element(values);
}

double ProcessCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

// Processor time of one thread of this process, in seconds.
double ThreadCpuSeconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

// Processor time of another process, all its threads, in seconds.
double ChildCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ChildResidentMiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(std::string(field) + ":", 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
    }
    return 0;
}

// Counts the paint events of one widget, as the window system's updates bring them (a paint that
// a filter passes on again to time it counts once).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && event->spontaneous())
            ++paints;
        return false;
    }
};

void RunEventLoopFor(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The real window of tessavane8, its port opened as a user opens it.
class TessavaneUnderTest {
public:
    TessavaneUnderTest() : m_program(MultiChannelBuild()) {
        TForm1& form = m_program.Form1;
        form.ShowMaximizedAtStart();
        form.Comm1.SetDeviceLister([path = m_pty.slavePath] { return std::vector{path}; });
        RunEventLoopFor(500);
        form.Button10->click(); // Open COM on COM1, 19200
        form.Button6->click();  // COM-16
        m_program.Form2.hide();
        // Every block is checked against the counting pattern on its way to the window, as a
        // whole where it follows the pattern (so that the check costs next to nothing), byte by
        // byte where it does not.
        for (std::size_t i = 0; i < m_pattern.size(); ++i)
            m_pattern[i] = static_cast<std::uint8_t>(i % FloodPeriod);
        TReceiveDataEvent show = form.Comm1.OnReceiveData;
        form.Comm1.OnReceiveData = [this, show](TComm& comm, const std::uint8_t* bytes,
                                                std::uint16_t length) {
            if (std::memcmp(bytes, m_pattern.data() + m_expected, length) == 0) {
                m_expected = (m_expected + length) % FloodPeriod;
            } else {
                for (std::uint16_t i = 0; i < length; ++i) {
                    if (bytes[i] != m_expected)
                        ++m_lost;
                    m_expected = (bytes[i] + 1) % FloodPeriod;
                }
            }
            m_received += length;
            show(comm, bytes, length);
        };
        RunEventLoopFor(500);
    }

    // Chooses the wave mode as a user does: with the plot 单字节0-255, without it 无波形显示.
    void Plot(bool on) {
        QComboBox& modes = *m_program.Form1.ComboBox6;
        const int index = on ? SingleByteFixed255 : NoWaveDisplay;
        modes.setCurrentIndex(index);
        emit modes.activated(index);
        RunEventLoopFor(200);
    }

    // Starts or stops a capture of everything received into a scratch file.
    void Capture(bool on) {
        if (on)
            StartCapture(m_program.Capture, m_program.Replay, m_program.Form1.Comm1,
                         m_scratch.filePath(QStringLiteral("bench.capture")));
        else
            m_program.Capture.Stop();
    }

    // Opens or closes the port status window beside the main window.
    void ShowPortStatus(bool shown) {
        PortStatusWindow& status = m_program.PortStatus;
        if (shown) {
            status.move(700, 300);
            status.ShowStatus();
        } else {
            status.hide();
        }
        RunEventLoopFor(500);
    }

    // Opens the traffic log window beside the main window, following, or closes it; the ping
    // then goes to the window in front.
    void ShowLog(bool shown) {
        TrafficLogWindow& log = m_program.LogWindow;
        if (shown) {
            log.setGeometry(560, 420, 700, 560);
            log.ShowLog();
        } else {
            log.hide();
        }
        m_answering = shown ? static_cast<QWidget*>(&log) : &m_program.Form1;
        RunEventLoopFor(500);
    }

    // `count` answer rules on, as a Modbus slave's: each for one address, function 3 with its
    // CRC right, answered by an exception (the counting stream never carries one's request).
    void AnswerRules(int count) {
        std::vector<AnswerRule> rules;
        for (int address = 0; address < count; ++address) {
            AnswerRuleText text;
            text.name = "slave " + std::to_string(address);
            char pattern[32];
            std::snprintf(pattern, sizeof pattern, "%02X 03 ?? ?? ?? ?? ?? ??", address % 256);
            text.pattern = pattern;
            text.checksum = "CRC-16/MODBUS";
            text.answer = "$0 $1|80 01 [CRC-16/MODBUS]";
            rules.push_back(*ParseAnswerRule(text).rule);
        }
        m_program.Answers.SetRules(std::move(rules));
    }

    // Cuts both directions of the log into frames of `spec`, each ending with a CRC-16/MODBUS
    // to check, or back into blocks for an empty spec.
    void FrameLog(const char* spec) {
        TrafficLogWindow& log = m_program.LogWindow;
        log.FrameCheck->setCurrentIndex(log.FrameCheck->findText("CRC-16/MODBUS, low byte first"));
        const QString framing = spec ? QString::fromLatin1(spec) : QStringLiteral("blocks");
        if (!log.SetFraming(framing, framing).isEmpty())
            std::fprintf(stderr, "not a framing: %s\n", spec);
    }

    // Streams flat out, with the log window open, until the log has dropped its oldest rows
    // for `seconds`: what the process's resident memory grew by while the log filled, against
    // the log's budget. The log begins again afterwards; the memory it held stays with the
    // process for the next rows.
    void MeasureFullLog(int seconds) {
        ShowLog(true);
        m_program.Traffic.Begin();
        RunEventLoopFor(500);
        const double startMiB = ProcStatusKiB("VmRSS") / 1024.0;
        ResetPeakMemory();
        const TrafficLog& log = m_program.Log;
        QElapsedTimer elapsed;
        elapsed.start();
        {
            PacedFlood flood(m_pty.master, 0);
            while (log.Dropped() == 0 && elapsed.elapsed() < 600000)
                RunEventLoopFor(100);
            const qint64 filledMs = elapsed.elapsed();
            const double filledMiB = ProcStatusKiB("VmHWM") / 1024.0;
            RunEventLoopFor(qint64(seconds) * 1000);
            flood.Stop();
            const double peakMiB = ProcStatusKiB("VmHWM") / 1024.0;
            std::printf("tessavane8+log full   filled in %.1f s, then %d s more: RSS %.1f -> "
                        "%.1f MiB (peak when full) -> %.1f MiB (peak), grew %.1f MiB; the log "
                        "holds %.1f MiB of its %.0f MiB budget in %zu rows, %llu rows dropped\n",
                        filledMs / 1000.0, seconds, startMiB, filledMiB, peakMiB,
                        peakMiB - startMiB, log.Held() / 1048576.0, log.Budget() / 1048576.0,
                        log.Size(), static_cast<unsigned long long>(log.Dropped()));
            std::fflush(stdout);
        }
        RunEventLoopFor(2000); // what was on its way
        m_expected = 0;
        m_program.Traffic.Begin();
        ShowLog(false);
    }

    // The measuring window is closed by a thread of its own: a window that falls behind the
    // stream may not get round to a timer of its own until the stream stops.
    Figures Measure(const Rate& rate, XPing& ping, int seconds) {
        TForm1& form = m_program.Form1;
        PaintCounter area(form.Edit5);
        PaintCounter chart(form.Chart1->viewport());
        const bool logShown = m_program.LogWindow.isVisible();
        PaintCounter log(m_program.LogWindow.Table->viewport());
        Figures figures;
        figures.rssStartMiB = ProcStatusKiB("VmRSS") / 1024.0;
        ResetPeakMemory();
        Timed()->Restart();
        const std::uint64_t receivedBefore = m_received;
        const std::uint64_t lostBefore = m_lost;

        std::optional<PacedFlood> flood;
        if (rate.Streams())
            flood.emplace(m_pty.master, rate.bytesPerSecond);
        clockid_t mainThreadClock{};
        pthread_getcpuclockid(pthread_self(), &mainThreadClock);
        const double mainBefore = ThreadCpuSeconds(mainThreadClock);
        const double cpuBefore = ProcessCpuSeconds();
        ping.Start(static_cast<xcb_window_t>(m_answering->winId()), rate.PingPeriod());
        std::atomic<std::uint64_t> written{0};
        std::vector<double> roundTrips;
        QEventLoop measuring;
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double cpu = ProcessCpuSeconds() - cpuBefore - (flood ? flood->CpuSeconds() : 0) -
                               ping.CpuSeconds();
            figures.cpuPercent = 100.0 * cpu / seconds;
            figures.mainThreadCpuPercent =
                100.0 * (ThreadCpuSeconds(mainThreadClock) - mainBefore) / seconds;
            figures.shownBytesPerSecond =
                static_cast<double>(m_received - receivedBefore) / seconds;
            figures.areaPaintsPerSecond = static_cast<double>(area.paints) / seconds;
            figures.chartPaintsPerSecond = static_cast<double>(chart.paints) / seconds;
            if (logShown)
                figures.logPaintsPerSecond = static_cast<double>(log.paints) / seconds;
            roundTrips = ping.Stop();
            figures.longestEvents = Timed()->Longest();
            written = flood ? flood->Stop() : 0;
            QMetaObject::invokeMethod(&measuring, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // No timer of the benchmark's own wakes the window while it is measured.
        measuring.exec();
        // Then what was still on its way is shown before the next rate starts.
        QElapsedTimer drain;
        drain.start();
        while (m_received - receivedBefore < written && drain.elapsed() < 120000)
            RunEventLoopFor(50);
        closer.join();
        figures.rssPeakMiB = ProcStatusKiB("VmHWM") / 1024.0;
        figures.rssEndMiB = ProcStatusKiB("VmRSS") / 1024.0;
        figures.pingMedianMs = Percentile(roundTrips, 0.5);
        figures.pingP99Ms = Percentile(roundTrips, 0.99);
        figures.pingMaxMs = Max(roundTrips);
        m_expected = 0; // the next stream starts its pattern again
        figures.lost = (m_lost - lostBefore) + (written - (m_received - receivedBefore));
        return figures;
    }

    // The main thread's time for a hexadecimal dump of a megabyte pasted into the Send Data Area
    // and painted, for Send Data on it (512 KiB queued), and for Send_Sum on it, in ms.
    void MeasureLongText() {
        TForm1& form = m_program.Form1;
        const auto timed = [](const std::function<void()>& step) {
            QElapsedTimer timer;
            timer.start();
            step();
            QCoreApplication::processEvents(); // and the paint it asks for
            return timer.nsecsElapsed() / 1e6;
        };
        QByteArray bytes(512 * 1024, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(bytes.toHex().toUpper()));
        form.Edit4->setFocus();
        const double paste = timed([&] { form.Edit4->paste(); });
        const double send = timed([&] { form.Button12->click(); });
        const double sum = timed([&] { form.Button13->click(); });
        std::printf("tessavane8 long text  1 MiB hexadecimal pasted %.1f ms, Send Data %.1f ms, "
                    "Send_Sum %.1f ms\n",
                    paste, send, sum);
        std::fflush(stdout);
    }

private:
    RawPty m_pty;
    Program m_program;
    QWidget* m_answering = &m_program.Form1; // the window the ping goes to
    QTemporaryDir m_scratch;
    std::atomic<std::uint64_t> m_received{0};
    std::uint64_t m_lost = 0;
    int m_expected = 0;
    std::array<std::uint8_t, 2048 + FloodPeriod> m_pattern{}; // the pattern from any of its bytes
};

// GTKTerm in its own process, given its pseudo-terminal first (in its configuration and on its
// command line) so that it never opens a real serial port, with a home folder of its own.
// GTKTerm drops a port whose modem lines it cannot read, which a pseudo-terminal has not:
// pty_modem_lines, loaded into it, answers for them. Its port is opened as its users script it,
// with SIGUSR1.
class GtkTermUnderTest {
public:
    static std::optional<std::string> Program() {
        const QString path = QStandardPaths::findExecutable(QStringLiteral("gtkterm"));
        return path.isEmpty() ? std::nullopt : std::optional(path.toStdString());
    }

    GtkTermUnderTest(const std::string& program, XPing& ping) {
        const std::string home = m_home.path().toStdString();
        std::ofstream(home + "/.gtktermrc")
            << "[default]\nport\t= " << m_pty.slavePath << "\nspeed\t= 115200\nbits\t= 8\n"
            << "stopbits\t= 1\nparity\t= none\nflow\t= none\n";
        std::vector<std::string> arguments = {program,   "--port", m_pty.slavePath,
                                              "--speed", "115200", "--disable-port-lock"};
        std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home,
                                                std::string("LD_PRELOAD=") + PTY_MODEM_LINES};
        for (char** entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, "HOME=", 5) != 0 &&
                std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0 &&
                std::strncmp(*entry, "LD_PRELOAD=", 11) != 0)
                environment.emplace_back(*entry);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
            return;
        }
        QElapsedTimer wait;
        wait.start();
        while (!m_window && wait.elapsed() < 10000) {
            m_window = ping.FindWindowOf(static_cast<std::uint32_t>(m_pid));
            usleep(100 * 1000);
        }
        usleep(500 * 1000);
        kill(m_pid, SIGUSR1); // open the port
        usleep(500 * 1000);
    }
    ~GtkTermUnderTest() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool IsRunning() const { return m_pid > 0 && m_window.has_value(); }

    Figures Measure(const Rate& rate, XPing& ping, int seconds) {
        Figures figures;
        figures.rssStartMiB = ChildResidentMiB(m_pid, "VmRSS");
        const double cpuBefore = ChildCpuSeconds(m_pid);
        std::optional<PacedFlood> flood;
        if (rate.Streams())
            flood.emplace(m_pty.master, rate.bytesPerSecond);
        ping.Start(*m_window, rate.PingPeriod());
        usleep(static_cast<useconds_t>(seconds) * 1000000);
        const std::vector<double> roundTrips = ping.Stop();
        const std::uint64_t written = flood ? flood->Stop() : 0;
        const double cpuAfter = ChildCpuSeconds(m_pid);
        figures.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / seconds;
        // GTKTerm's view cannot be checked byte by byte. It shows what it took from the line once
        // it has worked through it: the time it stays busy after the stream ends counts.
        figures.shownBytesPerSecond =
            static_cast<double>(written) / (seconds + BusySeconds(cpuAfter));
        figures.rssPeakMiB = ChildResidentMiB(m_pid, "VmHWM");
        figures.rssEndMiB = ChildResidentMiB(m_pid, "VmRSS");
        figures.pingMedianMs = Percentile(roundTrips, 0.5);
        figures.pingP99Ms = Percentile(roundTrips, 0.99);
        figures.pingMaxMs = Max(roundTrips);
        usleep(1000 * 1000); // let it catch up before the next rate
        return figures;
    }

private:
    // How long GTKTerm goes on using a fifth of a core or more, from now and its processor time
    // now, in steps of 200 ms (two minutes at most).
    double BusySeconds(double cpuNow) const {
        constexpr double Step = 0.2;
        double busy = 0;
        for (double last = cpuNow; busy < 120; busy += Step) {
            usleep(static_cast<useconds_t>(Step * 1e6));
            const double now = ChildCpuSeconds(m_pid);
            if (now - last < Step / 5)
                break;
            last = now;
        }
        return busy;
    }

    RawPty m_pty;
    QTemporaryDir m_home;
    pid_t m_pid = -1;
    std::optional<xcb_window_t> m_window;
};

void Print(const char* program, const Rate& rate, const Figures& f) {
    std::printf("%-18s %-9s %9.3f MB/s shown  %6llu lost  %6.1f %% CPU", program, rate.name,
                f.shownBytesPerSecond / 1e6, static_cast<unsigned long long>(f.lost), f.cpuPercent);
    if (f.areaPaintsPerSecond >= 0)
        std::printf("  %6.1f area paints/s  %6.1f chart paints/s", f.areaPaintsPerSecond,
                    f.chartPaintsPerSecond);
    std::printf("  RSS %.1f -> %.1f MiB  answer %.1f / %.1f / %.1f ms", f.rssStartMiB, f.rssPeakMiB,
                f.pingMedianMs, f.pingP99Ms, f.pingMaxMs);
    if (f.mainThreadCpuPercent >= 0)
        std::printf("  main thread %.1f %% CPU", f.mainThreadCpuPercent);
    if (f.logPaintsPerSecond >= 0)
        std::printf("  %.1f log paints/s", f.logPaintsPerSecond);
    std::printf("  RSS at the end %.1f MiB", f.rssEndMiB);
    if (!f.longestEvents.empty()) {
        std::printf("  longest events");
        for (const auto& e : f.longestEvents)
            std::printf(" %.1f ms (%.1f ms CPU) %s;", e.ms, e.cpuMs, e.what.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 15;
    bool reference = false;
    bool portStatus = false;
    bool capture = false;
    bool log = false;
    bool onlyPlot = false;
    bool stalls = false;
    const char* onlyRate = nullptr;
    const char* framing = nullptr;
    int answerRules = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--reference") == 0)
            reference = true;
        else if (std::strcmp(argv[i], "--port-status") == 0)
            portStatus = true;
        else if (std::strcmp(argv[i], "--capture") == 0)
            capture = true;
        else if (std::strcmp(argv[i], "--log") == 0)
            log = true;
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            onlyRate = argv[++i];
        else if (std::strcmp(argv[i], "--plot") == 0)
            onlyPlot = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            framing = argv[++i];
        else if (std::strcmp(argv[i], "--answer-rules") == 0 && i + 1 < argc)
            answerRules = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--stalls") == 0)
            stalls = true;
    }
    if (stalls) {
        onlyRate = "flat out";
        log = false; // the flat-out run with the log open is part of --stalls
    }
    const auto measured = [onlyRate](const Rate& rate) {
        return !onlyRate || std::strcmp(onlyRate, rate.name) == 0;
    };
    qputenv("QT_QPA_PLATFORM", "xcb");
    TimedApplication application(argc, argv);
    XPing ping;
    if (!ping.IsConnected()) {
        std::fprintf(stderr, "no X display: run under Xvfb, for example with "
                             "xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 2;
    }

    {
        TessavaneUnderTest tessavane;
        // First, while the process holds nothing else, what the log holds once full.
        if (log)
            tessavane.MeasureFullLog(seconds);
        for (const Rate& rate : Rates) {
            if (!measured(rate))
                continue;
            if (!onlyPlot) {
                tessavane.Plot(false);
                Print("tessavane8", rate, tessavane.Measure(rate, ping, seconds));
            }
            tessavane.Plot(true);
            Print("tessavane8+plot", rate, tessavane.Measure(rate, ping, seconds));
            if (answerRules > 0 && rate.bytesPerSecond > 0) {
                tessavane.AnswerRules(answerRules);
                Print("tessavane8+rules", rate, tessavane.Measure(rate, ping, seconds));
                tessavane.AnswerRules(0);
            }
            if (portStatus) {
                tessavane.ShowPortStatus(true);
                Print("tessavane8+status", rate, tessavane.Measure(rate, ping, seconds));
                tessavane.ShowPortStatus(false);
            }
            if (capture && rate.bytesPerSecond > 0) {
                tessavane.Capture(true);
                Print("tessavane8+capture", rate, tessavane.Measure(rate, ping, seconds));
                tessavane.Capture(false);
            }
            if ((log && rate.bytesPerSecond > 0) || stalls) {
                tessavane.ShowLog(true);
                Print("tessavane8+log", rate, tessavane.Measure(rate, ping, seconds));
                if (framing && rate.bytesPerSecond > 0) {
                    tessavane.FrameLog(framing);
                    Print("tessavane8+frames", rate, tessavane.Measure(rate, ping, seconds));
                    tessavane.FrameLog(nullptr);
                }
                tessavane.ShowLog(false);
            }
        }
        if (!onlyRate)
            tessavane.MeasureLongText();
    }
    if (!reference)
        return 0;
    const std::optional<std::string> gtkterm = GtkTermUnderTest::Program();
    if (!gtkterm) {
        std::printf("gtkterm    not installed: no reference (apt-get install gtkterm)\n");
        return 0;
    }
    for (const Rate& rate : Rates) {
        if (!measured(rate))
            continue;
        GtkTermUnderTest other(*gtkterm, ping);
        if (!other.IsRunning()) {
            std::printf("gtkterm    did not start\n");
            return 0;
        }
        Print("gtkterm", rate, other.Measure(rate, ping, seconds));
    }
    return 0;
}
