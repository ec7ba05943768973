// One copy per device in the browser: the page takes its device's Web Lock before the program starts (web/page.js),
// so a program that runs is always the only one, with no other copy to ask.
#include "platform/core/instance.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace plat::core {

struct InstanceServer::State {
    std::string other;  // always empty: there is no other copy
};

InstanceServer::InstanceServer() : state_(std::make_unique<State>()) {}

InstanceServer::~InstanceServer() = default;

InstanceServer::Start InstanceServer::start(Kernel*, const std::filesystem::path&) { return Start::Alone; }

const std::string& InstanceServer::otherSocket() const { return state_->other; }

void InstanceServer::stop() {}

InstanceAnswer askOtherCopy(const std::string&, InstanceRequest, std::u16string_view, std::u16string_view) {
    return InstanceAnswer::Silent;
}

bool waitForOtherCopy(const std::string&, InstanceRequest, std::u16string_view, std::u16string_view) { return false; }

void endAsSecondCopy() {
    std::fprintf(stderr, "quorble: another copy runs on this device; this one ends\n");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace plat::core
