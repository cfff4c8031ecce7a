// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/exchange_handlers.h"

#include "app/beep.h"
#include "app/display_base.h"
#include "app/form1.h"
#include "app/form2.h"
#include "exchange/capture_writer.h"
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
// Stops at the first request the port refuses. A running capture records what was queued.
void QueueBytes(TForm1& form, CaptureWriter& capture, const std::uint8_t* bytes,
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
    capture.Add(CaptureDirection::Sent, queuedAt.wallUs, queuedAt.monotonicUs, bytes, done);
}

} // namespace

void Button12Click(TForm1& form, CaptureWriter& capture) {
    Beep();
    if (form.State.PortOpened == 0) {
        form.ShowNotice(QStringLiteral("串口还没打开！"), NoticeError);
    } else if (form.State.WaitingForPort) {
        form.ShowNotice(QStringLiteral("串口已断开，正在等待它重新连接，数据没有发送！"),
                        NoticeError);
    } else if (IsCharacterForm(form.Button6->text())) {
        form.Edit3->setText(QStringLiteral("Send Data By COM-10"));
        const AnsiText text = EncodeAnsi(form.Edit4->text());
        QueueBytes(form, capture, reinterpret_cast<const std::uint8_t*>(text.bytes.data()),
                   text.bytes.size());
    } else {
        form.Edit3->setText(QStringLiteral("Send Data By COM-16"));
        // Every pair is decoded before the first byte is queued: a bad character sends nothing.
        const std::vector<std::uint8_t> bytes =
            ReadHexPairs(EncodeAnsi(form.Edit4->text()), std::numeric_limits<std::size_t>::max());
        QueueBytes(form, capture, bytes.data(), bytes.size());
    }
    form.State.SendArea.fill(0);
}
