// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/framing/frame_check.h"

#include <algorithm>
#include <vector>

namespace {

std::string_view CheckName(Checksum checksum) {
    switch (checksum) {
    case Checksum::Sum8:
    case Checksum::TwosComplement8:
        return "Sum";
    case Checksum::Xor8:
        return "XOR";
    default:
        return "CRC";
    }
}

// Byte i of a checksum's value as it goes out, `width` bytes in `order`.
std::uint8_t OutgoingByte(std::uint32_t value, std::size_t i, std::size_t width, ByteOrder order) {
    const std::size_t shift = 8 * (order == ByteOrder::LowFirst ? i : width - 1 - i);
    return static_cast<std::uint8_t>(value >> shift);
}

} // namespace

Verdict TrailingChecksumVerdict(std::span<const std::uint8_t> frame, Checksum checksum,
                                ByteOrder order) {
    const std::size_t width = std::size_t(KindOf(checksum).bytes);
    if (frame.size() <= width)
        return Verdict::NotApplicable;
    const std::uint32_t value = ChecksumValue(checksum, frame.first(frame.size() - width));
    for (std::size_t i = 0; i < width; ++i) {
        if (frame[frame.size() - width + i] != OutgoingByte(value, i, width, order))
            return Verdict::Bad;
    }
    return Verdict::Ok;
}

FrameDecoding CheckTrailingChecksum(std::span<const std::uint8_t> frame, Checksum checksum,
                                    ByteOrder order, std::string_view name) {
    const auto& kind = KindOf(checksum);
    const std::size_t width = std::size_t(kind.bytes);
    const std::string word(name.empty() ? CheckName(checksum) : name);
    if (frame.size() <= width)
        return {Verdict::NotApplicable, "too short for " + std::string(kind.name)};
    const auto received = frame.last(width);
    const std::uint32_t value = ChecksumValue(checksum, frame.first(frame.size() - width));
    std::vector<std::uint8_t> expected(width);
    for (std::size_t i = 0; i < width; ++i)
        expected[i] = OutgoingByte(value, i, width, order);
    if (std::equal(expected.begin(), expected.end(), received.begin()))
        return {Verdict::Ok, word + " ok"};
    return {Verdict::Bad,
            word + " bad: " + HexPairs(received) + ", expected " + HexPairs(expected)};
}
