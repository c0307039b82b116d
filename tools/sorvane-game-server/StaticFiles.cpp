/*
 * Answers web requests with files from one folder. Serve resolves the URL path against the root,
 * chooses the file or its ready-made .gz neighbour, and labels the choice with an ETag built from
 * size and modification time. A matching tag from the browser ends in a 304 before the file is
 * read; otherwise the whole body is loaded into memory. No file content is kept between requests.
 */
#include "tools/sorvane-game-server/StaticFiles.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace SorvaneServer {

namespace fs = std::filesystem;

namespace {

// The file under `root` that `urlPath` names, or an empty path when it names none.
fs::path Resolve(const fs::path& root, const std::string& urlPath) {
    if (urlPath.empty() || urlPath.front() != '/' || urlPath.find('\0') != std::string::npos ||
        urlPath.find('\\') != std::string::npos)
        return {};
    std::string relative = urlPath.substr(1);
    // A trailing slash means the folder's index page: / becomes index.html and /docs/ becomes
    // docs/index.html.
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    fs::path wanted;
    std::istringstream parts(relative);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == ".") continue;
        // Refused outright, even where the result would stay inside the root: /a/../b names
        // nothing.
        if (part == "..") return {};
        wanted /= part;
    }
    std::error_code ec;
    // A path that does not exist is no error here; it fails the is_regular_file test below.
    fs::path file = fs::weakly_canonical(root / wanted, ec);
    if (ec) return {};
    if (fs::is_directory(file, ec)) file /= "index.html";
    // A link inside the root may point anywhere; what is served stays under the root.
    auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // The comparison goes by path component, so a root of /srv/web does not match /srv/web2/a, as
    // a plain text prefix would.
    if (end != root.end() || !fs::is_regular_file(file, ec)) return {};
    return file;
}

bool AcceptsGzip(const std::string& acceptEncoding) {
    std::istringstream items(acceptEncoding);
    for (std::string item; std::getline(items, item, ',');) {
        std::size_t start = item.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // In "br, gzip;q=0.5" the second item gives "gzip": the leading blank is skipped and the
        // name ends at the semicolon.
        std::string coding = item.substr(start, item.find_first_of(" \t;", start) - start);
        bool refused = item.find("q=0") != std::string::npos && item.find("q=0.") == std::string::npos;
        if ((coding == "gzip" || coding == "*") && !refused) return true;
    }
    return false;
}

std::string ETagOf(const fs::path& file, bool gzip) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    auto time = fs::last_write_time(file, ec).time_since_epoch();
    std::ostringstream tag;
    // Both numbers are in hex, so 4096 bytes starts the tag with 1000. The -gz ending keeps the
    // plain and compressed forms from sharing a tag.
    tag << '"' << std::hex << size << '-'
        << std::chrono::duration_cast<std::chrono::nanoseconds>(time).count() << (gzip ? "-gz" : "") << '"';
    return tag.str();
}

bool ReadWhole(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail bit on bytes, not the bad bit on in, so it counts as read with
    // an empty body.
    if (in.bad()) return false;
    out = std::move(bytes).str();
    return true;
}

} // namespace

StaticFiles::StaticFiles(fs::path root, CompressedElsewhere compressedElsewhere)
    : _compressedElsewhere(std::move(compressedElsewhere)) {
    std::error_code ec;
    // Resolve compares canonical file paths with this one, so links in the root itself must be
    // resolved too.
    _root = fs::canonical(root, ec);
    if (ec || !fs::is_directory(_root, ec))
        throw std::invalid_argument("the web root " + root.string() + " is not a folder");
}

std::string StaticFiles::ContentTypeFor(const fs::path& name) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".webmanifest", "application/manifest+json; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".ttf", "font/ttf"},
        {".ogg", "audio/ogg"},
    };
    // Only the last extension counts and case matters: app.js.map is looked up as .map, and .JS
    // gets the default type.
    auto it = types.find(name.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFileReply StaticFiles::Serve(const std::string& urlPath, const std::string& acceptEncoding,
                                   const std::string& ifNoneMatch) const {
    StaticFileReply reply;
    fs::path file = Resolve(_root, urlPath);
    if (file.empty()) return reply;
    fs::path gz = file;
    gz += ".gz";
    std::error_code ec;
    // Taken from the plain name, so app.js sent from app.js.gz is still labelled JavaScript, with
    // gzip named as its encoding.
    reply.contentType = ContentTypeFor(file);
    bool gzip = AcceptsGzip(acceptEncoding) && !(_compressedElsewhere && _compressedElsewhere(reply.contentType)) &&
                fs::is_regular_file(gz, ec);
    const fs::path& sent = gzip ? gz : file;
    std::string tag = ETagOf(sent, gzip);
    reply.headers = {{"Cache-Control", "no-cache"}, {"ETag", tag}, {"Vary", "Accept-Encoding"},
                     {"X-Content-Type-Options", "nosniff"}};
    if (gzip) reply.headers.emplace_back("Content-Encoding", "gzip");
    // A search finds the tag inside a list or behind a W/ prefix, and the quotes in it prevent
    // partial matches.
    if (!ifNoneMatch.empty() && ifNoneMatch.find(tag) != std::string::npos) {
        reply.status = 304;
        return reply;
    }
    if (!ReadWhole(sent, reply.body)) {
        // Drops the headers set above, so the error does not go out with the file's ETag or
        // encoding.
        reply = {};
        reply.status = 500;
        return reply;
    }
    reply.status = 200;
    return reply;
}

} // namespace SorvaneServer
