// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/read_plan.h"

#include <algorithm>

namespace serial_detail {

ReadPlan PlanRead(const CommTimeouts& t, std::size_t blockSize) {
    using std::chrono::milliseconds;
    constexpr uint32_t Max = CommTimeouts::MAXDWORD;
    if (t.readInterval == Max && t.readTotalMultiplier == 0 && t.readTotalConstant == 0)
        return {true, milliseconds(0), std::nullopt};
    if (t.readInterval == Max && t.readTotalMultiplier == Max && t.readTotalConstant != 0 &&
        t.readTotalConstant != Max)
        return {true, milliseconds(t.readTotalConstant), std::nullopt};

    ReadPlan plan;
    if (t.readTotalMultiplier != 0 || t.readTotalConstant != 0)
        plan.total =
            milliseconds(uint64_t(t.readTotalMultiplier) * blockSize + t.readTotalConstant);
    if (t.readInterval != 0 && t.readInterval != Max)
        plan.interval = milliseconds(t.readInterval);
    return plan;
}

int MillisecondsToWait(const ReadPlan& plan, Clock::time_point start, Clock::time_point lastByte,
                       std::size_t count, Clock::time_point now) {
    if (plan.completeOnFirstBytes && count > 0)
        return 0;
    int wait = -1;
    if (plan.total)
        wait = MillisecondsUntil(start + *plan.total, now);
    if (plan.interval && count > 0) {
        const int interval = MillisecondsUntil(lastByte + *plan.interval, now);
        wait = wait < 0 ? interval : std::min(wait, interval);
    }
    return wait;
}

} // namespace serial_detail
