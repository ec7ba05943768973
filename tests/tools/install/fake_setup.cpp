// A setup library for the installer's tests: logs each hook call with what the device held at that moment,
// and answers what $QUORBLE_FAKE_SETUP_ANSWERS asks ("Install_Init=1,Uninstall_Init=1").
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/setup_hooks.h"

// C linkage keeps the hook names unmangled, so they can be looked up as plain "Install_Init";
// default visibility exports them even from a build that hides its symbols.
#define SETUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;

// An unset variable reads as an empty string, because a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair gives two and the log stays
// plain ASCII.
std::string narrow(const char16_t* text) {
    if (text == nullptr) return "(none)";
    std::string out;
    for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// Logs the call and the device's state: whether the pack is in the game's folder and the folder is recorded.
std::int32_t called(const std::string& hook, const std::string& arguments) {
    const fs::path root = env("QUORBLE_ROOT");
    // A registry file that does not exist yet leaves the text empty, and recorded comes out as 0.
    std::ifstream registry(root / "Windows" / "registry.reg");
    std::stringstream text;
    text << registry.rdbuf();
    // Looks for the quoted value name anywhere in the file; it does not check which key holds it
    // or which folder it names.
    const bool recorded = text.str().find("\"InstallDir\"") != std::string::npos;
    // With an error code a failed lookup gives pack=0 instead of an exception leaving the hook.
    std::error_code ec;
    const bool pack = fs::exists(root / "Program Files" / "Quorble" / "mui.0407.dll", ec);
    // Each call opens the log afresh, hence the append mode; the temporary stream closes with this
    // statement, so the line is written before the hook returns.
    std::ofstream(env("QUORBLE_FAKE_SETUP_LOG"), std::ios::app)
        << hook << " " << arguments << " pack=" << pack << " recorded=" << recorded << "\n";
    std::ostringstream answers, refusal;
    // Commas around both strings make only whole entries match: ",Install_Init=1," is found in
    // ",Install_Init=1,Uninstall_Init=1,", but "Install_Init=10" would not count.
    answers << ',' << env("QUORBLE_FAKE_SETUP_ANSWERS") << ',';
    refusal << ',' << hook << "=1,";
    return answers.str().find(refusal.str()) != std::string::npos ? 1 : 0;
}

}  // namespace

SETUP_EXPORT std::int32_t Install_Init(SetupWindow, SetupFlag first, SetupFlag again, const char16_t* folder) {
    std::ostringstream arguments;
    arguments << first << ' ' << again << ' ' << narrow(folder);
    return called("Install_Init", arguments.str());
}

SETUP_EXPORT std::int32_t Install_Exit(SetupWindow, const char16_t* folder, SetupCount folders, SetupCount files,
                                       SetupCount keys, SetupCount values, SetupCount shortcuts) {
    std::ostringstream arguments;
    arguments << narrow(folder);
    for (SetupCount n : {folders, files, keys, values, shortcuts}) arguments << ' ' << n;
    return called("Install_Exit", arguments.str());
}

SETUP_EXPORT std::int32_t Uninstall_Init(SetupWindow, const char16_t* folder) {
    return called("Uninstall_Init", narrow(folder));
}

// The dash fills the place of the arguments, as this hook gets nothing but the window.
SETUP_EXPORT std::int32_t Uninstall_Exit(SetupWindow) { return called("Uninstall_Exit", "-"); }
