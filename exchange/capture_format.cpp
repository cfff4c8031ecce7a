// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/capture_format.h"

#include "exchange/wall_clock.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

constexpr char Digits[] = "0123456789ABCDEF";
constexpr std::int64_t MicrosecondsPerSecond = 1'000'000;
// 0001-01-02T00:00:00Z and 9999-12-30T23:59:59.999999Z.
constexpr std::int64_t EarliestWallUs = -62'135'510'400LL * MicrosecondsPerSecond;
constexpr std::int64_t LatestWallUs = 253'402'214'400LL * MicrosecondsPerSecond - 1;

// Digits only, all of them used; false for anything else.
template <typename Number> bool ReadNumber(std::string_view text, Number& value) {
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "2026-12-12T18:03:04.123456+08:00" (the fraction of any length up to microseconds, the
// offset also as "Z").
bool ReadWallClock(std::string_view text, std::int64_t& wallUs) {
    const auto field = [&](std::size_t at, std::size_t length, int& value) {
        return at + length <= text.size() && ReadNumber(text.substr(at, length), value);
    };
    std::tm fields{};
    int year = 0, month = 0;
    if (text.size() < 20 || !field(0, 4, year) || text[4] != '-' || !field(5, 2, month) ||
        text[7] != '-' || !field(8, 2, fields.tm_mday) || text[10] != 'T' ||
        !field(11, 2, fields.tm_hour) || text[13] != ':' || !field(14, 2, fields.tm_min) ||
        text[16] != ':' || !field(17, 2, fields.tm_sec))
        return false;
    if (month < 1 || month > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 ||
        fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 60)
        return false;
    std::size_t at = 19;
    std::int64_t micros = 0;
    if (text[at] == '.') {
        std::size_t digits = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            if (digits < 6)
                micros = micros * 10 + (text[at] - '0');
        }
        if (digits == 0 || digits > 6)
            return false;
        for (; digits < 6; ++digits)
            micros *= 10;
    }
    int offsetSeconds = 0;
    const std::string_view offset = text.substr(at);
    if (offset != "Z") {
        int hours = 0, minutes = 0;
        if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':' ||
            !ReadNumber(offset.substr(1, 2), hours) || !ReadNumber(offset.substr(4, 2), minutes) ||
            hours > 23 || minutes > 59)
            return false;
        offsetSeconds = (offset[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    wallUs = (static_cast<std::int64_t>(timegm(&fields)) - offsetSeconds) * MicrosecondsPerSecond +
             micros;
    // A day inside the four-digit years, so that the time can be written at any offset.
    return wallUs >= EarliestWallUs && wallUs <= LatestWallUs;
}

// "12.104211": seconds with up to six decimals.
bool ReadSeconds(std::string_view text, std::int64_t& micros) {
    const std::size_t point = text.find('.');
    std::int64_t whole = 0;
    if (!ReadNumber(text.substr(0, point), whole) || whole > 1'000'000'000'000)
        return false;
    micros = whole * MicrosecondsPerSecond;
    if (point == std::string_view::npos)
        return true;
    const std::string_view fraction = text.substr(point + 1);
    std::int64_t value = 0;
    if (fraction.size() > 6 || !ReadNumber(fraction, value))
        return false;
    for (std::size_t digits = fraction.size(); digits < 6; ++digits)
        value *= 10;
    micros += value;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string FormatCaptureLine(const CaptureRecord& record, int utcOffsetSeconds) {
    std::string line = IsoWallClock(record.wallUs, utcOffsetSeconds);
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "\t%lld.%06lld\t",
                  static_cast<long long>(record.sinceStartUs / MicrosecondsPerSecond),
                  static_cast<long long>(record.sinceStartUs % MicrosecondsPerSecond));
    line += seconds;
    line += record.direction == CaptureDirection::Received ? "RX\t" : "TX\t";
    line += std::to_string(record.bytes.size());
    line += '\t';
    line.reserve(line.size() + 3 * record.bytes.size());
    for (std::size_t i = 0; i < record.bytes.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += Digits[record.bytes[i] >> 4];
        line += Digits[record.bytes[i] & 0x0F];
    }
    return line;
}

bool ParseCaptureLine(std::string_view line, CaptureRecord& record, std::string& problem) {
    problem.clear();
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1); // a file that went through a Windows editor
    if (line.empty() || line.front() == '#')
        return false;
    std::string_view fields[5];
    for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t tab = k < 4 ? line.find('\t') : std::string_view::npos;
        if (k < 4 && tab == std::string_view::npos) {
            problem = "fewer than five tab-separated fields";
            return false;
        }
        fields[k] = line.substr(0, tab);
        line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    CaptureRecord read;
    std::size_t length = 0;
    if (!ReadWallClock(fields[0], read.wallUs)) {
        problem = "the time is not an ISO 8601 time such as 2026-12-12T18:03:04.123456+08:00";
    } else if (!ReadSeconds(fields[1], read.sinceStartUs)) {
        problem = "the seconds since the capture began are not a number such as 12.104211";
    } else if (fields[2] != "RX" && fields[2] != "TX") {
        problem = "the direction is neither RX nor TX";
    } else if (!ReadNumber(fields[3], length) || length == 0) {
        problem = "the length is not a whole number from 1 up";
    } else if (fields[2] == "RX" && length > MaxReceivedBlock) {
        problem = "a received block holds at most 2048 bytes";
    } else if (length > (fields[4].size() + 1) / 3 || fields[4].size() != 3 * length - 1) {
        problem = "the bytes are not as many hexadecimal pairs as the length says";
    }
    if (!problem.empty())
        return false;
    read.direction = fields[2] == "RX" ? CaptureDirection::Received : CaptureDirection::Sent;
    read.bytes.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        const int high = HexValue(fields[4][3 * i]);
        const int low = HexValue(fields[4][3 * i + 1]);
        if (high < 0 || low < 0 || (i + 1 < length && fields[4][3 * i + 2] != ' ')) {
            problem = "byte " + std::to_string(i + 1) + " is not a hexadecimal pair";
            return false;
        }
        read.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    record = std::move(read);
    return true;
}
