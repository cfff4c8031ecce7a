// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/exchange/area_checksums_window.h"
#include "app/exchange/send_tools_window.h"
#include "exchange/file_pacing.h"
#include "exchange/file_source.h"
#include "exchange/repeat_schedule.h"
#include "exchange/send_history.h"

#include <optional>

// What the send tools keep while the program runs: their window, the history of the texts they
// sent, a repeat that runs and a file being sent; and the checksums window of the data areas. The
// history is read from its file when the window first shows, so that a run that never opens the
// tools reads nothing. Main thread.
struct SendTools {
    SendToolsWindow Window;
    QString HistoryPath = SendHistory::DefaultPath();
    SendHistory History;
    bool HistoryRead = false;
    // False when the file could not be read: it is then never written over.
    bool HistoryWritable = true;

    std::optional<RepeatSchedule> Repeat;

    FileSource File;
    QString FileName; // the file being sent, for its errors
    std::optional<FilePacing> FilePace;

    AreaChecksumsWindow Checksums;
};
