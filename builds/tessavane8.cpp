// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/build_profiles.h"
#include "builds/program.h"

int main(int argc, char** argv) {
    // The exit status is 0 or 2 from the command line, or the event loop's own.
    return RunProgram(argc, argv, MultiChannelBuild());
}
