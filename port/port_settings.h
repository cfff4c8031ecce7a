// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/comm.h"
#include "text/choice_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The port selectors' lists, each entry beside the setting it gives the component (see
// text/choice_table.h for how a table is filled into a selector and read back).

// The port selector: "COM1" ... "COM48".
inline constexpr int PortCount = 48;
// "COM1" for index 0.
QString CommNameForIndex(int index);
QStringList PortCaptions();

struct BaudRateChoice {
    const char* caption;
    std::uint32_t rate;
};
// 5700, 6400, 11400, 16550 and 22800 are entries of their own beside 56000 and 57600.
inline constexpr auto BaudRateChoices = std::to_array<BaudRateChoice>(
    {{"75", 75},          {"110", 110},       {"134", 134},       {"150", 150},
     {"220", 220},        {"300", 300},       {"330", 330},       {"600", 600},
     {"660", 660},        {"900", 900},       {"1200", 1200},     {"1800", 1800},
     {"2400", 2400},      {"4800", 4800},     {"5700", 5700},     {"6400", 6400},
     {"7200", 7200},      {"9600", 9600},     {"11400", 11400},   {"14400", 14400},
     {"16550", 16550},    {"19200", 19200},   {"22800", 22800},   {"28800", 28800},
     {"33600", 33600},    {"38400", 38400},   {"56000", 56000},   {"57600", 57600},
     {"76800", 76800},    {"115200", 115200}, {"128000", 128000}, {"153600", 153600},
     {"230400", 230400},  {"256000", 256000}, {"307200", 307200}, {"460800", 460800},
     {"512000", 512000},  {"614400", 614400}, {"921600", 921600}, {"1024000", 1024000},
     {"1228800", 1228800}});

struct DataBitsChoice {
    const char* caption;
    std::optional<TByteSize> byteSize; // none: the entry is listed but refused
    const char* refusal;               // the refusal's notice body
};
inline constexpr auto DataBitsChoices = std::to_array<DataBitsChoice>({
    {"数据位4位", std::nullopt, "该串口不支持4位数据！"},
    {"数据位5位", TByteSize::_5, nullptr},
    {"数据位6位", TByteSize::_6, nullptr},
    {"数据位7位", TByteSize::_7, nullptr},
    {"数据位8位", TByteSize::_8, nullptr},
    {"数据位9位", std::nullopt, "该串口不支持9位数据！"},
});

// The list runs None, Even, Odd, Mark, Space while TParity runs None, Odd, Even, ...: each entry
// names its parity, so nothing goes by position.
struct ParityChoice {
    const char* caption;
    bool parityCheck;
    TParity parity;
};
inline constexpr auto ParityChoices = std::to_array<ParityChoice>({
    {"无校验None", false, TParity::None},
    {"偶校验Even", true, TParity::Even},
    {"奇校验Odd", true, TParity::Odd},
    {"标志Mark", true, TParity::Mark},
    {"空Space", true, TParity::Space},
});

struct StopBitsChoice {
    const char* caption;
    TStopBits stopBits;
};
inline constexpr auto StopBitsChoices = std::to_array<StopBitsChoice>({
    {"停止位1", TStopBits::_1},
    {"停止位1.5", TStopBits::_1_5},
    {"停止位2", TStopBits::_2},
});

// The entries the window starts with: COM1, 19200 baud, 8 data bits, no parity, 1 stop bit.
inline constexpr int DefaultPortIndex = 0;
inline constexpr std::uint32_t DefaultBaudRate = 19200;
inline constexpr int DefaultBaudRateIndex =
    IndexWhere(BaudRateChoices, [](const BaudRateChoice& c) { return c.rate == DefaultBaudRate; });
inline constexpr int DefaultDataBitsIndex = IndexWhere(
    DataBitsChoices, [](const DataBitsChoice& c) { return c.byteSize == TByteSize::_8; });
inline constexpr int DefaultParityIndex =
    IndexWhere(ParityChoices, [](const ParityChoice& c) { return c.parity == TParity::None; });
inline constexpr int DefaultStopBitsIndex = IndexWhere(
    StopBitsChoices, [](const StopBitsChoice& c) { return c.stopBits == TStopBits::_1; });
static_assert(DefaultBaudRateIndex >= 0 && DefaultDataBitsIndex >= 0 && DefaultParityIndex >= 0 &&
              DefaultStopBitsIndex >= 0);

// A typed baud rate is valid when it is not empty and has the digits 0-9 alone.
bool IsValidTypedBaudRate(const QString& text);
