// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Button6's caption is the display base: "COM-10" shows and sends characters, any other
// caption ("About", "COM-16") hexadecimal pairs.
inline constexpr const char* DisplayBaseAbout = "About";
inline constexpr const char* DisplayBaseCharacters = "COM-10";
inline constexpr const char* DisplayBaseHexadecimal = "COM-16";

bool IsCharacterForm(const QString& displayBase);

// The caption a click on Button6 gives while the port is open.
QString NextDisplayBase(const QString& displayBase);
