// SPDX-License-Identifier: GPL-3.0-or-later
// Receive throughput of a port on another machine: Debian's ser2net serves a flooded
// pseudo-terminal with RFC 2217 on loopback, under a configuration of the benchmark's own. In
// the same run, a bare loop reads the same feed from the same kind of connection, and TComm
// reads it through rfc2217://, every byte checked in order. Then a stream of 0xFF bytes, each
// doubled on the wire, goes through TComm: the memory stays flat. Without ser2net nothing is
// measured.

#include "serial/comm.h"
#include "tests/support/child_program.h"
#include "tests/support/loopback_port.h"
#include "tests/support/process_memory.h"
#include "tests/support/pty_flood.h"
#include "tests/support/pumped_port_message_channel.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

constexpr uint64_t FloodBytes = 64ull * 1024 * 1024;

// ser2net serving a new pseudo-terminal on a loopback port, for one measurement.
struct Served {
    RawPty pty;
    QTemporaryDir dir;
    uint16_t port = FreeLoopbackPort();
    ChildProgram server;
    bool running = false;

    Served() {
        const QString device = dir.filePath("device");
        QFile::link(QString::fromStdString(pty.slavePath), device);
        QFile config(dir.filePath("ser2net.yaml"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        // The benchmark's own configuration: its pseudo-terminal, on 127.0.0.1 only. Without
        // it ser2net is never started (its default one serves the machine's own console).
        const qint64 written =
            config.write(QStringLiteral("connection: &bench\n"
                                        "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                                        "  connector: serialdev,%2,115200n81,local\n")
                             .arg(port)
                             .arg(device)
                             .toUtf8());
        config.close();
        if (written <= 0)
            return;
        running = server.Start("ser2net", {"-n", "-u", "-c", config.fileName()});
    }
    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
};

// A plain connection, once ser2net listens.
int Connect(uint16_t port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool Ser2netMissing(benchmark::State& state) {
    if (!QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin"}).isEmpty())
        return false;
    state.SkipWithError("ser2net is not installed");
    return true;
}

// What the wire carries for the feed: the counting pattern with each 0xFF doubled, and ser2net's
// own negotiation first; the loop reads until it has as many bytes as the feed.
void BareSocketLoop(benchmark::State& state) {
    if (Ser2netMissing(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Served served;
        const int fd = Connect(served.port);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // ser2net opens the device
        state.ResumeTiming();
        std::atomic<bool> stop = false;
        std::thread writer([&] { Flood(served.pty.master, FloodBytes, stop); });
        std::vector<uint8_t> buffer(65536);
        uint64_t received = 0;
        while (fd >= 0 && received < FloodBytes) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            received += static_cast<uint64_t>(n);
        }
        stop = true;
        writer.join();
        state.PauseTiming();
        if (fd >= 0)
            ::close(fd);
        state.counters["MB/s"] = benchmark::Counter(double(received) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
        state.ResumeTiming();
    }
}

// `allFF`: a stream of 0xFF bytes instead of the counting pattern.
void TCommThroughSer2net(benchmark::State& state) {
    if (Ser2netMissing(state))
        return;
    const bool allFF = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakMemory();
        Served served;
        PumpedPortMessageChannel channel;
        TComm comm(channel);
        uint64_t received = 0, corrupt = 0;
        uint8_t expected = 0;
        bool opened = false;
        comm.OnOpenResult = [&](TComm&, const PortOpenResult& result) { opened = result.opened; };
        comm.OnReceiveData = [&](TComm&, const uint8_t* buffer, uint16_t length) {
            for (uint16_t i = 0; i < length; ++i, ++expected)
                corrupt += buffer[i] != (allFF ? 0xFF : expected);
            received += length;
        };
        comm.SetBaudRate(230400); // another rate than ser2net's own, to tell its answer
        for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
            comm.SetCommName(served.Name());
            comm.OpenPort();
            channel.PumpUntil([&] { return !comm.IsConnecting(); }, std::chrono::seconds(6));
            if (!opened)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The open purges the device, then sets it: once the server answers with the rate, the
        // purge is behind it, and no byte fed from here on can be purged. (A fixed wait lost the
        // first bytes fed on a loaded machine, where the purge came later.)
        channel.PumpUntil(
            [&] {
                const std::optional<AppliedSettings> applied = comm.AppliedLineSettings();
                return applied && applied->baudRate == 230400;
            },
            std::chrono::seconds(5));
        const long rssBefore = ProcStatusKiB("VmRSS");
        state.ResumeTiming();

        std::atomic<bool> stop = false;
        uint64_t sent = 0;
        std::thread writer([&] {
            if (!allFF) {
                sent = Flood(served.pty.master, FloodBytes, stop);
                return;
            }
            const std::vector<uint8_t> ones(65536, 0xFF);
            while (sent < FloodBytes && !stop) {
                const ssize_t n = ::write(served.pty.master, ones.data(), ones.size());
                if (n <= 0)
                    break;
                sent += static_cast<uint64_t>(n);
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (opened && received < FloodBytes && std::chrono::steady_clock::now() < deadline)
            channel.Pump(std::chrono::milliseconds(100));
        stop = true;
        writer.join();

        state.PauseTiming();
        comm.ClosePort();
        state.counters["MB/s"] = benchmark::Counter(double(received) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
        state.counters["RSS_growth_MiB"] = double(ProcStatusKiB("VmHWM") - rssBefore) / 1024.0;
        state.counters["bytes_lost"] = double(sent - received);
        state.counters["bytes_corrupt"] = double(corrupt);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BareSocketLoop)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TCommThroughSer2net)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
