// The web build's files served beside the game's API (--web-root DIR), so the page and the
// server share one origin. Only files under the root are served: ".." and NUL in a path, and
// links that lead out of the root, are refused as 404. "/" and folders mean their index.html.
// A file's gzip copy beside it (name.gz) is sent instead when the client accepts gzip. Types are
// the web's (application/wasm among them); every reply carries an ETag and "Cache-Control:
// no-cache", so a browser keeps the files and asks each time whether they are still current
// (304 when they are), and a new build is seen at once.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace SorvaneServer {

struct StaticFileReply {
    int status = 404;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class StaticFiles {
public:
    // Tells the content types that the HTTP layer compresses by itself (their .gz copies are not
    // sent, or the body would be compressed twice).
    using CompressedElsewhere = std::function<bool(const std::string& contentType)>;

    // Throws std::invalid_argument when `root` is not a folder.
    explicit StaticFiles(std::filesystem::path root, CompressedElsewhere compressedElsewhere = {});

    // GET or HEAD of `urlPath` (already percent-decoded) with the request's Accept-Encoding and
    // If-None-Match headers.
    StaticFileReply Serve(const std::string& urlPath, const std::string& acceptEncoding,
                          const std::string& ifNoneMatch) const;

    // The Content-Type sent for a file name.
    static std::string ContentTypeFor(const std::filesystem::path& name);

    const std::filesystem::path& Root() const { return _root; }

private:
    std::filesystem::path _root;
    CompressedElsewhere _compressedElsewhere;
};

} // namespace SorvaneServer
