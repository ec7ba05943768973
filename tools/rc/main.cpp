// quorble-rc: the resource compiler's entry.
#include <iostream>

#include "rc_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return rc::runCommandLine(args, std::cout, std::cerr);
}
