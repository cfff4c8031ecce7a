// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The texts the send tools sent, newest first, each with the display base it was sent in, kept
// across runs in a file of the user's configuration folder. A text sent again moves to the top.
// The file is read as untrusted input: only a regular file of bounded size, taken entry by
// entry, what is not an entry skipped.
class SendHistory {
public:
    static constexpr qsizetype MaxEntries = 100;
    // Longer texts (a pasted dump) are sent but not kept.
    static constexpr qsizetype MaxTextLength = 64 * 1024;
    static constexpr qint64 MaxFileBytes = MaxEntries * MaxTextLength * 2 + 4096;

    struct Entry {
        QString text;
        bool characterForm = false; // sent as characters (COM-10), else as hexadecimal pairs
        bool operator==(const Entry&) const = default;
    };

    const QList<Entry>& Entries() const { return m_entries; }
    // False, and nothing kept, for an empty or too long text.
    bool Add(const Entry& entry);

    QByteArray ToJson() const;
    static SendHistory FromJson(const QByteArray& json);

    // $XDG_CONFIG_HOME/tessavane/send-history.json (~/.config/... by default).
    static QString DefaultPath();
    // Reads the file; a missing file is an empty history. False, with the reason, when the file
    // is not a regular file, too large or cannot be read; the history is then empty.
    bool Load(const QString& path, QString& problem);
    // Writes the file whole or not at all (a new file renamed over the old).
    bool Save(const QString& path, QString& problem) const;

private:
    QList<Entry> m_entries;
};
