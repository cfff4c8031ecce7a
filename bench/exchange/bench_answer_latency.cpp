// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the window answers: the real tessavane8 window, its port open on a pseudo-terminal,
// with a rule that answers "PING\r\n" with "PONG\r\n". The far end sends PING a hundred times,
// 20 ms apart, and times each from the write of its last byte to the read of the answer's
// last byte: the median, the 99th percentile and the worst, on an idle line and on a line busy
// with 1.2 MB/s of other bytes received (the counting pattern, which never reads as PING).
// Run it under Xvfb to measure the window as it paints on screen:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_answer_latency [--count N]

#include "bench/exchange/paced_flood.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/answer/answer_rule.h"
#include "tests/support/open_on_device.h"
#include "tests/support/pty_flood.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void RunEventLoopFor(qint64 ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The far end: each PING written whole, then the line read until PONG came back. The round
// trips in microseconds; a PING not answered within a second counts as a second.
std::vector<double> TimeAnswers(int master, int count) {
    std::vector<double> trips;
    std::string got;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got.clear();
        const Clock::time_point sent = Clock::now();
        // The flood shares the line and keeps it non-blocking: a full line takes the rest later.
        for (std::size_t done = 0; done < 6;) {
            const ssize_t n = ::write(master, "PING\r\n" + done, 6 - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            pollfd room{master, POLLOUT, 0};
            ::poll(&room, 1, 100);
        }
        while (got.find("PONG\r\n") == std::string::npos &&
               Clock::now() - sent < std::chrono::seconds(1)) {
            pollfd entry{master, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    return trips;
}

void Print(const char* line, std::vector<double> trips) {
    if (trips.empty())
        return;
    std::sort(trips.begin(), trips.end());
    const auto at = [&](double share) {
        return trips[std::min(trips.size() - 1, static_cast<std::size_t>(share * trips.size()))];
    };
    std::printf("%-22s %4zu answers  median %7.2f ms  99th %7.2f ms  worst %7.2f ms\n", line,
                trips.size(), at(0.5) / 1000, at(0.99) / 1000, trips.back() / 1000);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int count = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
    }
    QApplication application(argc, argv);
    RawPty pty;
    Program program(MultiChannelBuild(), StartOptions{});
    program.Form1.show();
    if (!OpenCom1On(program, pty.slavePath)) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    AnswerRuleText ping;
    ping.name = "ping";
    ping.pattern = "\"PING\\r\\n\"";
    ping.answer = "\"PONG\\r\\n\"";
    std::vector<AnswerRule> rules;
    rules.push_back(*ParseAnswerRule(ping).rule);
    program.Answers.SetRules(std::move(rules));
    RunEventLoopFor(500);

    for (const bool busy : {false, true}) {
        std::optional<PacedFlood> flood;
        if (busy)
            flood.emplace(pty.master, 1.2e6);
        std::vector<double> trips;
        std::atomic<bool> done = false;
        std::thread farEnd([&] {
            trips = TimeAnswers(pty.master, count);
            done = true;
        });
        while (!done)
            RunEventLoopFor(50);
        farEnd.join();
        flood.reset();
        Print(busy ? "busy line (1.2 MB/s)" : "idle line", trips);
        RunEventLoopFor(500);
    }
    program.Form1.Button11->click();
    return 0;
}
