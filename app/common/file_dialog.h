// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's one way of asking for a file, for every save and every open. A dialog starts in
// the folder of the last file chosen in any of them during this run (while that folder exists),
// otherwise in startFolder, otherwise in the home folder. It is named objectName, so that a test
// can find it. Each returns the chosen path, or an empty text when the user cancels.

// For a file to write: a name typed without a suffix gets the one of the chosen filter, and an
// existing file is replaced only after the user agrees.
QString AskFileToWrite(QWidget* parent, const QString& objectName, const QString& caption,
                       const QString& fileName, const QStringList& filters,
                       const QString& startFolder = {});

// For a file to read; the dialog starts at current when that names a file.
QString AskFileToRead(QWidget* parent, const QString& objectName, const QString& caption,
                      const QString& current, const QStringList& filters);

// The filters of every dialog that saves or opens a capture file.
inline QStringList CaptureFileFilters() {
    return {QStringLiteral("Captures (*.capture)"), QStringLiteral("All files (*)")};
}
