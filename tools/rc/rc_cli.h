// The quorble-rc command line, callable in-process so that tests can run it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace rc {

// Arguments without the program name; returns the exit status (0 done, 1 any error).
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rc
