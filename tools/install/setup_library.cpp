// Loading the setup library: dlopen by full path, then the four hooks by name.
#include "tools/install/setup_library.h"

#include <dlfcn.h>

namespace installer {

namespace {

template <typename Hook>
bool lookUp(void* handle, const char* name, Hook& out, const std::filesystem::path& file, std::string& error) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        error = "the setup library " + file.string() + " has no " + name;
        return false;
    }
    out = reinterpret_cast<Hook>(symbol);
    return true;
}

}  // namespace

bool SetupLibrary::load(const std::filesystem::path& file, std::string& error) {
    // A bare name would send dlopen searching the library path; only the file given is ever loaded.
    if (!file.is_absolute()) {
        error = "the setup library needs a full path, not " + file.string();
        return false;
    }
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load the setup library: " + std::string(reason != nullptr ? reason : file.string());
        return false;
    }
    return lookUp(handle_, "Install_Init", installInit, file, error) &&
           lookUp(handle_, "Install_Exit", installExit, file, error) &&
           lookUp(handle_, "Uninstall_Init", uninstallInit, file, error) &&
           lookUp(handle_, "Uninstall_Exit", uninstallExit, file, error);
}

SetupLibrary::~SetupLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

}  // namespace installer
