// quorble-sim: plays the board rules from commands on standard input (see README.md).
#include <iostream>
#include <string>

#include "simulator.h"

int main() {
    Simulator simulator;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!simulator.execute(line, std::cout, std::cerr)) {
            break;
        }
    }
    std::cout.flush();
    // Scripts can tell from the status whether every line was accepted.
    return simulator.rejectedLines() == 0 ? 0 : 1;
}
