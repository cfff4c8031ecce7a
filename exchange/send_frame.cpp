// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/send_frame.h"

#include <algorithm>

std::vector<std::uint8_t> SendFrame::Bytes() const {
    std::vector<std::uint8_t> bytes = text;
    bytes.insert(bytes.end(), added.begin(), added.end());
    return bytes;
}

SendFrame ComposeFrame(std::vector<std::uint8_t> text, bool characterForm,
                       const FrameAdditions& additions) {
    SendFrame frame{std::move(text), {}};
    if (characterForm) {
        const auto choice =
            std::find_if(LineEndingChoices.begin(), LineEndingChoices.end(),
                         [&](const LineEndingChoice& c) { return c.ending == additions.ending; });
        frame.added.assign(choice->bytes.begin(), choice->bytes.end());
    } else if (additions.checksum) {
        frame.added = ChecksumBytes(*additions.checksum, frame.text);
    }
    return frame;
}
