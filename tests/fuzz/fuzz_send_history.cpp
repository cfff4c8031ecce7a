// SPDX-License-Identifier: GPL-3.0-or-later
// The send tools' history file, which sits in the user's configuration folder where anything may
// have been written into it: SendHistory::FromJson on any bytes. What it keeps must be what a
// reading of its own here finds (each element an object whose "base" is COM-10 or COM-16 and
// whose "text" is a non-empty string within the length bound, the first of equal entries, at most
// MaxEntries), and what it keeps must come back whole from its own file.

#include "exchange/send_history.h"
#include "tests/fuzz/fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

QList<SendHistory::Entry> ReferenceEntries(const QByteArray& json) {
    QList<SendHistory::Entry> entries;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            continue;
        const QJsonValue text = value.toObject().value(QStringLiteral("text"));
        const QJsonValue base = value.toObject().value(QStringLiteral("base"));
        if (!text.isString() || text.toString().isEmpty() ||
            text.toString().size() > SendHistory::MaxTextLength)
            continue;
        if (base != QStringLiteral("COM-10") && base != QStringLiteral("COM-16"))
            continue;
        const SendHistory::Entry entry{text.toString(), base == QStringLiteral("COM-10")};
        if (!entries.contains(entry) && entries.size() < SendHistory::MaxEntries)
            entries.append(entry);
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString input = QString::fromLatin1(json);
    const SendHistory history = SendHistory::FromJson(json);
    Expect(history.Entries() == ReferenceEntries(json), "the entries a reading finds", input);
    Expect(SendHistory::FromJson(history.ToJson()).Entries() == history.Entries(),
           "written and read back", input);
    return 0;
}
