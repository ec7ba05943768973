// The browser version's files, served beside the API from one origin with the headers the game's threads need.
#pragma once

#include <filesystem>
#include <string>

#include "server/http.h"

namespace server {

class StaticSite {
public:
    explicit StaticSite(const std::filesystem::path& root);
    // GET or HEAD of a file under the root ("/" is index.html); 404 for anything else, nothing outside the root.
    // A file stored beside it compressed (NAME.br, NAME.gz) is sent instead when the browser takes that encoding.
    Response serve(const Request& request, const std::string& path) const;

private:
    std::filesystem::path root_;
};

// The headers every answer of the site carries: cross-origin isolation (COOP and COEP), no sniffing.
void addSiteHeaders(Response& response);

}  // namespace server
