// Running the core's demo program and shell commands from tests, and temporary folders for them.
#pragma once

#include <filesystem>
#include <string>

namespace core_test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs a shell command line and waits for it.
CommandResult runShell(const std::string& command);
// Quotes a word for the shell.
std::string quoted(const std::string& word);
// The demo program's path.
std::string demoProgram();
bool onPath(const std::string& program);

// A fresh folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace core_test
