// A request as the handler sees it and the answer it gives: plain data, whatever carries them (http_server.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/metrics.h"

namespace server {

// Request bodies beyond this are refused before they are read.
constexpr std::size_t MaxBodyBytes = 64 * 1024;

struct Request {
    std::string method;
    std::string target;  // as sent: path and query
    std::string body;
    std::string peer;    // the connection's address
    std::string forwardedFor;    // X-Forwarded-For, as sent
    std::string acceptEncoding;
    std::string ifModifiedSince;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    // A body kept elsewhere (a cached board page), sent as it is instead of `body`.
    std::shared_ptr<const std::string> sharedBody;
    std::vector<std::pair<std::string, std::string>> headers;
    // A file to send as the body instead (a file of the site), `fileSize` bytes long.
    std::string file;
    std::uint64_t fileSize = 0;
    Route route = Route::Other;

    const std::string& text() const { return sharedBody ? *sharedBody : body; }
};

}  // namespace server
