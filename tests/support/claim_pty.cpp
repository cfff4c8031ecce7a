// SPDX-License-Identifier: GPL-3.0-or-later
// Another program that is given a pseudo-terminal with a chosen number, as a new terminal tab
// or an ssh login is given the number a closed one had: makes pseudo-terminals until it has
// /dev/pts/N, says "claimed N" (or "missed N" when another program took that number first), and
// holds it until its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const int wanted = std::atoi(argv[1]);
    std::vector<int> held;
    bool claimed = false;
    for (int attempt = 0; attempt < 512 && !claimed; ++attempt) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            break;
        int number = -1;
        char name[64];
        if (::ptsname_r(master, name, sizeof name) == 0)
            std::sscanf(name, "/dev/pts/%d", &number);
        held.push_back(master);
        claimed = number == wanted;
        if (number > wanted)
            break; // numbers are given lowest first: the wanted one is taken
    }
    std::printf("%s %d\n", claimed ? "claimed" : "missed", wanted);
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return claimed ? 0 : 1;
}
