// Serving the site's files: a path of plain names only, never a way out of the root, no listing.
#include "server/static_site.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

// The match is exact and `extension` includes its dot: ".js" finds its type, ".JS" falls through
// to the general binary type.
const char* contentType(const std::string& extension) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},    {".wasm", "application/wasm"},
        {".json", "application/json"},          {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},                  {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},  {".data", "application/octet-stream"},
        {".ico", "image/x-icon"},
    };
    for (const auto& [ext, type] : types) {
        if (extension == ext) return type;
    }
    return "application/octet-stream";
}

// Whether `accept` (Accept-Encoding) takes `coding` with a weight above 0.
bool accepts(const std::string& accept, const std::string& coding) {
    std::size_t at = 0;
    while (at < accept.size()) {
        std::size_t end = accept.find(',', at);
        if (end == std::string::npos) end = accept.size();
        std::string item = accept.substr(at, end - at);
        at = end + 1;
        const std::size_t semicolon = item.find(';');
        std::string name = item.substr(0, semicolon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != coding) continue;
        if (semicolon == std::string::npos) return true;
        // The first item that names the coding decides: "br;q=0" gives 0 and refuses, "gzip;q=0.5"
        // accepts, and parameters without a q count as full weight.
        const std::size_t q = item.find("q=", semicolon);
        return q == std::string::npos || std::strtod(item.c_str() + q + 2, nullptr) > 0;
    }
    return false;
}

std::string httpDate(fs::file_time_type when) {
    // HTTP dates carry whole seconds, so the fraction is dropped before the text is made; serve()
    // compares that text with the browser's.
    const auto system = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(when));
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

Response notFound() {
    Response r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not found\n";
    return r;
}

}  // namespace

void addSiteHeaders(Response& response) {
    response.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    response.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
    response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

// Links and dots in the root are resolved once, so that serve() can compare it name by name with a
// resolved file.
StaticSite::StaticSite(const fs::path& root) : root_(fs::weakly_canonical(root)) {}

Response StaticSite::serve(const Request& request, const std::string& path) const {
    Response r = notFound();
    r.route = Route::Site;
    addSiteHeaders(r);
    if (request.method != "GET" && request.method != "HEAD") {
        r.status = 405;
        r.body = "Only GET and HEAD\n";
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    // Plain names only: letters, digits, '.', '-', '_' between slashes, no name starting with a dot.
    std::string relative = path == "/" ? "index.html" : path.substr(1);
    bool fresh = true;
    for (const char c : relative) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == '/';
        // `fresh` is true at the start of each name, so "../x" and "a/.git" are refused but
        // "app.min.js" passes. A percent sign is refused too: nothing is decoded here.
        if (!ok || (c == '.' && fresh)) return r;
        fresh = c == '/';
    }
    if (relative.empty() || relative.back() == '/') return r;
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(root_ / relative, ec);
    // A link leading out of the root is not followed.
    const auto [rootEnd, fileAt] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
    // All of the root's names must begin the file's path. Comparing whole names keeps a root
    // /srv/site from matching /srv/site2/app.js, which a comparison of characters would let
    // through.
    if (ec || rootEnd != root_.end() || !fs::is_regular_file(file, ec)) return r;

    fs::path chosen = file;
    std::string encoding;
    // concat() adds to the name without a slash and changes its path in place, hence the copy:
    // app.js gives app.js.br.
    const bool hasBrotli = fs::is_regular_file(fs::path(file).concat(".br"), ec);
    const bool hasGzip = fs::is_regular_file(fs::path(file).concat(".gz"), ec);
    if (hasBrotli && accepts(request.acceptEncoding, "br")) {
        chosen.concat(".br"), encoding = "br";
    } else if (hasGzip && accepts(request.acceptEncoding, "gzip")) {
        chosen.concat(".gz"), encoding = "gzip";
    }
    const std::uint64_t size = fs::file_size(chosen, ec);
    // The time is the plain file's even when a compressed one is sent, so Last-Modified is the
    // same for each encoding.
    const fs::file_time_type modified = fs::last_write_time(file, ec);
    if (ec) return r;

    r = Response();
    r.route = Route::Site;
    addSiteHeaders(r);
    // Taken from the plain file: the chosen name's .br or .gz would give the general binary type.
    r.contentType = contentType(file.extension().string());
    // The browser may keep a copy but must ask again before using it; the 304 below keeps that
    // cheap.
    r.headers.emplace_back("Cache-Control", "no-cache");
    const std::string lastModified = httpDate(modified);
    r.headers.emplace_back("Last-Modified", lastModified);
    // Sent with the plain file as well, so that a shared cache does not hand one browser's
    // encoding to another.
    if (hasBrotli || hasGzip) r.headers.emplace_back("Vary", "Accept-Encoding");
    // Only the identical text counts: any other date, even a later one, gets the whole file.
    if (!request.ifModifiedSince.empty() && request.ifModifiedSince == lastModified) {
        r.status = 304;
        return r;
    }
    if (!encoding.empty()) r.headers.emplace_back("Content-Encoding", encoding);
    r.file = chosen.string();
    r.fileSize = size;
    return r;
}

}  // namespace server
