// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/exchange_handlers.h"

#include "app/beep.h"
#include "app/display_base.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port_state.h"
#include "serial/notice_channel.h"
#include "text/ansi_text.h"
#include "text/hex_pairs.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

// Queues the bytes one write request each, staging them through SendArea a slice at a time.
// Stops at the first request the port refuses and returns how many were queued. What was queued
// is handed on as one Send Data run, stamped when queuing began.
std::size_t QueueBytes(TForm1& form, const TrafficHandOver& sent, const std::uint8_t* bytes,
                       std::size_t count) {
    const BlockTime queuedAt = BlockTime::Now();
    auto& area = form.State.SendArea;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t slice = std::min(count - done, area.size());
        std::copy_n(bytes + done, slice, area.begin());
        std::size_t queued = 0;
        while (queued < slice && form.Comm1.WriteBytes(&area[queued], 1))
            ++queued;
        done += queued;
        if (queued < slice)
            break;
    }
    sent({TrafficDirection::Sent, 0, queuedAt.wallUs, queuedAt.monotonicUs, {bytes, done}});
    return done;
}

// Bytes the port refused are never sent: the user is told how many, and why. A port whose write
// thread has ended holds nothing queued any more.
void TellUnsent(TForm1& form, std::size_t unsent) {
    if (form.Comm1.BytesQueued() > 0)
        form.ShowNotice(QStringLiteral("发送队列已满（最多%1字节），有%2字节没有发送！")
                            .arg(TComm::MaxBytesQueued)
                            .arg(unsent),
                        NoticeError);
    else
        form.ShowNotice(QStringLiteral("串口不再接受数据，有%1字节没有发送！").arg(unsent),
                        NoticeError);
}

} // namespace

void Button12Click(TForm1& form, const TrafficHandOver& sent) {
    Beep();
    if (!IsSessionOpen(form)) {
        form.ShowNotice(QStringLiteral("串口还没打开！"), NoticeError);
        form.State.SendArea.fill(0);
        return;
    }
    std::string characters;
    std::vector<std::uint8_t> pairs;
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    if (IsCharacterForm(form.Button6->text())) {
        form.Edit3->setText(QStringLiteral("Send Data By COM-10"));
        characters = EncodeAnsi(form.Edit4->text()).bytes;
        bytes = reinterpret_cast<const std::uint8_t*>(characters.data());
        count = characters.size();
    } else {
        form.Edit3->setText(QStringLiteral("Send Data By COM-16"));
        // Every pair is decoded before the first byte is queued: a bad character sends nothing.
        pairs =
            ReadHexPairs(EncodeAnsi(form.Edit4->text()), std::numeric_limits<std::size_t>::max());
        bytes = pairs.data();
        count = pairs.size();
    }
    // A port that waits for its lost device takes nothing; the label and the check of the
    // text come first, as for an open port.
    if (IsWaitingForDevice(form)) {
        form.ShowNotice(QStringLiteral("串口已断开，正在等待它重新连接，数据没有发送！"),
                        NoticeError);
    } else if (const std::size_t queued = QueueBytes(form, sent, bytes, count); queued < count) {
        TellUnsent(form, count - queued);
    }
    form.State.SendArea.fill(0);
}
