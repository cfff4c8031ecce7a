#pragma once

#include "app/build_profile.h"

#include <QStringList>

#include <optional>

// The programs' command line. It is read twice: first before the application object exists, so
// that --help and --version answer on a terminal without a display and open no window; then once
// Qt has taken its own options (-platform, -style, ...) out of the arguments, so that whatever is
// left and unknown is refused.

// -h/--help or -v/--version among the arguments: prints the help or the version on standard
// output and returns 0, the program's exit status. Otherwise returns nothing; an unknown argument
// is left for RefuseUnknownArguments. Call before the application object is created.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const BuildProfile& profile);

// The application's arguments, Qt's own options already taken out: an unknown option or an
// argument the program takes none of is printed with a hint on standard error, and 1, the exit
// status, is returned. Otherwise returns nothing and the program goes on.
std::optional<int> RefuseUnknownArguments(const QStringList& arguments);
