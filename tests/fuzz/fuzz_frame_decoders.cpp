// SPDX-License-Identifier: GPL-3.0-or-later
// Untrusted bytes as a frame to every decoder and check, and as the text of --framing. The
// decoders must read no byte outside the frame (the sanitizers see to that) and give valid
// UTF-8; a checked frame with its right checksum appended must check ok, and the verdict alone
// must be the check's; a framing text that
// reads must read back the same from its written form, and one that does not must say why.

#include "exchange/framing/framing.h"
#include "exchange/framing/modbus_decoder.h"
#include "exchange/framing/nmea_decoder.h"
#include "tests/fuzz/fuzz_check.h"

#include <QString>

namespace {

bool ValidUtf8(const std::string& text) {
    const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return decoded.toUtf8() == QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> frame(data, size);
    const auto check = [&](bool holds, const char* what) {
        if (!holds)
            FuzzFailure(what, HexInput(data, size));
    };
    for (const auto& decoded :
         {DecodeModbusRtu(frame), DecodeModbusAscii(frame), DecodeNmea(frame)})
        check(!decoded.text.empty() && ValidUtf8(decoded.text), "a decoder's text is UTF-8");

    for (const auto& kind : ChecksumKinds) {
        for (const ByteOrder order : {ByteOrder::LowFirst, ByteOrder::HighFirst}) {
            const FrameDecoding checked = CheckTrailingChecksum(frame, kind.checksum, order);
            check(!checked.text.empty(), "a check says something");
            check(TrailingChecksumVerdict(frame, kind.checksum, order) == checked.verdict,
                  "the verdict alone is the check's");
            if (size == 0)
                continue;
            std::vector<std::uint8_t> withCheck(data, data + size);
            const std::uint32_t value = ChecksumValue(kind.checksum, frame);
            for (int i = 0; i < kind.bytes; ++i) {
                const int shift = 8 * (order == ByteOrder::LowFirst ? i : kind.bytes - 1 - i);
                withCheck.push_back(std::uint8_t(value >> shift));
            }
            check(CheckTrailingChecksum(withCheck, kind.checksum, order).verdict == Verdict::Ok,
                  "the right checksum checks ok");
        }
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parse = ParseFraming(text);
    if (parse.chosen) {
        const auto written = FormatFraming(*parse.chosen);
        const auto again = ParseFraming(written);
        check(again.chosen == parse.chosen, "a framing reads back from its written form");
    } else {
        check(!parse.error.empty() && parse.error.find('\n') == std::string::npos,
              "a bad framing text gives one line");
    }
    return 0;
}
