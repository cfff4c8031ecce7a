// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer_template.h"

#include "text/hex_digit.h"

namespace {

std::string PositionText(std::size_t first, std::size_t last) {
    return first == last ? "byte " + std::to_string(first)
                         : "bytes " + std::to_string(first) + " to " + std::to_string(last);
}

AnswerPart ReadReference(PatternTextReader& reader, std::string_view text) {
    if (reader.Take("*"))
        return {AnswerPart::Kind::WholeFrame, {}, 0, 0, 0, std::nullopt};
    const std::size_t first = reader.ReadNumber(0, MaxAnswerPosition, "the byte's position");
    std::size_t last = first;
    if (reader.Take("..")) {
        const std::size_t end = reader.Offset();
        last = reader.ReadNumber(0, MaxAnswerPosition, "the last byte's position");
        if (last < first)
            reader.Fail(end, "the range ends before it begins");
    }
    std::uint8_t setBits = 0;
    if (reader.Take("|")) {
        if (reader.Offset() == text.size() ||
            HexDigit(static_cast<unsigned char>(text[reader.Offset()])) < 0)
            reader.Fail(reader.Offset(), "a hexadecimal pair must follow \"|\"");
        setBits = reader.ReadHexPair();
    }
    return {AnswerPart::Kind::Received, {}, first, last, setBits, std::nullopt};
}

} // namespace

AnswerBuild AnswerTemplate::Build(std::span<const std::uint8_t> frame) const {
    AnswerBuild build;
    for (const AnswerPart& part : m_parts) {
        switch (part.kind) {
        case AnswerPart::Kind::Bytes:
            build.bytes.insert(build.bytes.end(), part.bytes.begin(), part.bytes.end());
            break;
        case AnswerPart::Kind::WholeFrame:
            build.bytes.insert(build.bytes.end(), frame.begin(), frame.end());
            break;
        case AnswerPart::Kind::Received:
            if (part.last >= frame.size()) {
                build.problem = "the answer copies " + PositionText(part.first, part.last) +
                                ", but the frame has " + std::to_string(frame.size()) +
                                (frame.size() == 1 ? " byte" : " bytes");
                build.bytes.clear();
                return build;
            }
            for (std::size_t i = part.first; i <= part.last; ++i)
                build.bytes.push_back(frame[i] | part.setBits);
            break;
        case AnswerPart::Kind::Checksum: {
            const std::vector<std::uint8_t> check = part.checksum->Appended(build.bytes);
            build.bytes.insert(build.bytes.end(), check.begin(), check.end());
            break;
        }
        }
    }
    return build;
}

TemplateParse ParseAnswerTemplate(std::string_view text) {
    PatternTextReader reader(text);
    std::vector<AnswerPart> parts;
    const auto addBytes = [&parts](const std::vector<std::uint8_t>& bytes) {
        if (parts.empty() || parts.back().kind != AnswerPart::Kind::Bytes)
            parts.push_back({AnswerPart::Kind::Bytes, {}, 0, 0, 0, std::nullopt});
        parts.back().bytes.insert(parts.back().bytes.end(), bytes.begin(), bytes.end());
    };
    try {
        while (!reader.AtEnd()) {
            const std::size_t start = reader.Offset();
            if (reader.Take("$")) {
                parts.push_back(ReadReference(reader, text));
            } else if (reader.Take("[")) {
                const std::size_t close = text.find(']', reader.Offset());
                if (close == std::string_view::npos)
                    reader.Fail(start, "the checksum's name has no closing \"]\"");
                const std::string_view name = text.substr(reader.Offset(), close - reader.Offset());
                std::optional<FrameChecksum> checksum = FrameChecksum::Named(name);
                if (!checksum)
                    reader.Fail(start + 1, "unknown checksum \"" + std::string(name) + "\"");
                parts.push_back({AnswerPart::Kind::Checksum, {}, 0, 0, 0, std::move(checksum)});
                reader.Advance(close + 1 - reader.Offset());
            } else if (reader.Peek() == '"') {
                const std::vector<std::uint8_t> bytes = reader.ReadQuotedText();
                if (bytes.empty())
                    reader.Fail(start, "the text in quotes is empty");
                addBytes(bytes);
            } else if (HexDigit(static_cast<unsigned char>(reader.Peek())) >= 0) {
                addBytes({reader.ReadHexPair()});
            } else {
                reader.Fail(start, "\"" + reader.CharacterAt(start) +
                                       "\" begins no item: write hexadecimal pairs, text in "
                                       "quotes, $N, $N..M, $N|HH, $* or [checksum]");
            }
        }
        if (parts.empty())
            reader.Fail(0, "the answer is empty");
    } catch (const TextProblemError& error) {
        return {std::nullopt, error.Problem()};
    }
    return {AnswerTemplate(std::move(parts)), {}};
}
