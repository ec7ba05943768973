// The command line of quorble-server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server {

struct Options {
    enum class Command { Serve, Hide, Migrate, Help, Version };
    Command command = Command::Serve;
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string db;
    std::string site;
    std::string today;        // --today, as given
    std::size_t threads = 0;  // 0: one per core
    double submitsPerMinute = 6;
    std::vector<std::string> trustedProxies;
    bool quiet = false;
    int requestSeconds = 15;
    HideRequest hide;  // hide and show
};

// False with a message for bad options.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error);
const char* usage();

}  // namespace server
