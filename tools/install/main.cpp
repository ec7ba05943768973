// quorble-install: puts Quorble into a device, or takes it out again, as the handheld's installer did.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tools/install/installer.h"

namespace {

// Turns the command line into a root folder, a packs folder and a setup library, then hands them
// to installGame or removeGame and prints the errors that come back. The command line is checked
// before either call, so a mistake in it leaves the device untouched. The exit code tells the
// cases apart: 2 for a bad command line, 1 when the work reported errors, 0 for success or help.
constexpr const char* Usage =
    "Usage: quorble-install [--remove] [options]\n"
    "Installs Quorble into \"\\Program Files\\Quorble\" of the device (its language packs and the installer's\n"
    "record of the folder), or with --remove takes it out again, deleting the game's data files there.\n"
    "Running it again repairs an installation and changes nothing else.\n"
    "  --root DIR         the device's root folder (default: $QUORBLE_ROOT, else $XDG_DATA_HOME/quorble,\n"
    "                     else ~/.local/share/quorble)\n"
    "  --remove           remove the game instead of installing it\n"
    "  --packs DIR        install the language packs (mui.*.dll) of DIR (default: beside this program)\n"
    "  --setup-lib FILE   load this setup library (default: beside this program)\n"
    "  -h, --help         show this text\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorble-install: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path root, packs, setupLibrary;
    bool remove = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--root=/a=b" gives the value "/a=b". Arguments without
        // two leading dashes are left whole.
        if (const auto eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const bool takesValue = arg == "--root" || arg == "--packs" || arg == "--setup-lib";
        if (takesValue && !hasValue) {
            if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
            // Stepping i here keeps the loop from reading the value as an option of its own.
            value = argv[++i];
        } else if (!takesValue && hasValue) {
            return fail(std::string(arg) + " takes no value");
        }
        // An empty path means "not given" further down, so an empty value would silently select
        // the default.
        if (takesValue && value.empty()) return fail(std::string(arg) + " needs a non-empty value");
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--remove") {
            remove = true;
        } else if (arg == "--root") {
            root = value;
        } else if (arg == "--packs") {
            packs = value;
        } else if (arg == "--setup-lib") {
            setupLibrary = value;
        } else {
            return fail("unknown option '" + std::string(argv[i]) + "' (see --help)");
        }
    }
    if (root.empty()) root = plat::defaultDeviceRoot();
    std::error_code ec;
    // Only a folder named by the user must exist; the default one may be missing, and then no
    // packs are installed.
    if (!packs.empty() && (remove || !std::filesystem::is_directory(packs, ec))) {
        return fail(remove ? "--packs is for installing" : "no folder of packs at " + packs.string());
    }

    installer::Sources sources = installer::findSources(installer::runningProgram());
    if (!packs.empty()) sources.packs = std::filesystem::absolute(packs, ec);
    // Made absolute because SetupLibrary::load refuses a relative path.
    if (!setupLibrary.empty()) sources.setupLibrary = std::filesystem::absolute(setupLibrary, ec);

    const installer::Outcome outcome =
        remove ? installer::removeGame(root, sources.setupLibrary) : installer::installGame(root, sources);
    for (const auto& error : outcome.errors) std::fprintf(stderr, "quorble-install: %s\n", error.c_str());
    return outcome.ok() ? 0 : 1;
}
