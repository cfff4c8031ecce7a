// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/framing/frame_decoder.h"

#include "exchange/framing/modbus_decoder.h"
#include "exchange/framing/nmea_decoder.h"

namespace {

FrameDecoding ProtocolDecoding(const Framing& chosen, const Frame& frame,
                               std::optional<TrailingCheck> check) {
    switch (chosen.kind) {
    case FramingKind::ModbusRtu:
        return DecodeModbusRtu(frame.bytes);
    case FramingKind::ModbusAscii:
        return DecodeModbusAscii(frame.bytes);
    case FramingKind::Nmea:
        return DecodeNmea(frame.bytes);
    default:
        break;
    }
    if (!check)
        return {};
    const bool stuffed = chosen.kind == FramingKind::Slip || chosen.kind == FramingKind::Cobs;
    return CheckTrailingChecksum(stuffed ? frame.payload : frame.bytes, check->checksum,
                                 check->order);
}

std::string_view EncodingFault(FramingKind kind) {
    switch (kind) {
    case FramingKind::Slip:
        return "broken SLIP escape";
    case FramingKind::Cobs:
        return "broken COBS encoding";
    default:
        return "impossible length";
    }
}

} // namespace

FrameDecoding DecodeFrame(const Framing& chosen, const Frame& frame,
                          std::optional<TrailingCheck> check) {
    if (frame.Has(FrameFlag::Stray))
        return {Verdict::Bad, frame.Has(FrameFlag::Cut) ? "outside any frame · cut at the bound"
                                                        : "outside any frame"};
    FrameDecoding decoding = ProtocolDecoding(chosen, frame, check);
    const auto add = [&decoding](std::string_view fault) {
        decoding.verdict = Verdict::Bad;
        if (!decoding.text.empty())
            decoding.text += " · ";
        decoding.text += fault;
    };
    if (frame.Has(FrameFlag::BadEncoding))
        add(EncodingFault(chosen.kind));
    if (frame.Has(FrameFlag::Cut))
        add("cut at the bound");
    if (frame.Has(FrameFlag::Incomplete))
        add("incomplete");
    return decoding;
}

Verdict FrameVerdict(const Framing& chosen, const Frame& frame,
                     std::optional<TrailingCheck> check) {
    constexpr unsigned Faults = unsigned(FrameFlag::Stray) | unsigned(FrameFlag::BadEncoding) |
                                unsigned(FrameFlag::Cut) | unsigned(FrameFlag::Incomplete);
    if (frame.flags & Faults)
        return Verdict::Bad;
    switch (chosen.kind) {
    case FramingKind::ModbusRtu:
    case FramingKind::ModbusAscii:
    case FramingKind::Nmea:
        return DecodeFrame(chosen, frame, check).verdict;
    default:
        break;
    }
    if (!check)
        return Verdict::NotApplicable;
    const bool stuffed = chosen.kind == FramingKind::Slip || chosen.kind == FramingKind::Cobs;
    return TrailingChecksumVerdict(stuffed ? frame.payload : frame.bytes, check->checksum,
                                   check->order);
}
