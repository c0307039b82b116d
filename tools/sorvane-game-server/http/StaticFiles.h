// The web build's files served beside the game's API (--web-root DIR), so the page and the
// server share one origin. Only files under the root are served: ".." and NUL in a path, names
// beginning with "." (/.env, /.git/...), and links that lead out of the root, are refused as 404.
// "/" and folders mean their index.html. Small files are read into the reply (the HTTP layer may
// compress them); larger ones, and every range, are given as an open file for the connection
// server to send, so no file is held in memory. One byte range is answered with 206 (If-Range
// honoured); several ranges get the whole file, never a reply built of many parts.
// A file's precompressed copy beside it is sent instead when the client accepts its coding and
// asks for no range: brotli's (name.br) first, then gzip's (name.gz); a copy whose file is not
// there is not served under the file's name. Each coding has its own ETag. Types are
// the web's (application/wasm among them); every reply carries an ETag and "Cache-Control:
// no-cache", so a browser keeps the files and asks each time whether they are still current
// (304 when they are), and a new build is seen at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/server/UniqueFd.h"

namespace SorvaneServer {

// The request headers that choose what is sent.
struct StaticFileRequest {
    std::string path; // percent-decoded
    std::string acceptEncoding;
    std::string ifNoneMatch;
    std::string range;
    std::string ifRange;
};

struct StaticFileReply {
    int status = 404;
    std::string contentType;
    // A small whole file; otherwise `file` is open and `length` bytes from `offset` are the body.
    std::string body;
    Kavro::UniqueFd file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

class StaticFiles {
public:
    // Tells the content types that the HTTP layer compresses by itself (their .gz copies are not
    // sent, or the body would be compressed twice; .br copies go out as files, which it leaves).
    using CompressedElsewhere = std::function<bool(const std::string& contentType)>;

    // Throws std::invalid_argument when `root` is not a folder.
    explicit StaticFiles(std::filesystem::path root, CompressedElsewhere compressedElsewhere = {});

    // Files up to this size are read into the reply's body.
    static constexpr std::uint64_t InMemoryBytes = 128 * 1024;

    // GET or HEAD of a file.
    StaticFileReply Serve(const StaticFileRequest& request) const;
    StaticFileReply Serve(const std::string& urlPath, const std::string& acceptEncoding,
                          const std::string& ifNoneMatch) const {
        return Serve(StaticFileRequest{urlPath, acceptEncoding, ifNoneMatch, "", ""});
    }

    // The Content-Type sent for a file name.
    static std::string ContentTypeFor(const std::filesystem::path& name);

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    CompressedElsewhere compressedElsewhere_;
};

} // namespace SorvaneServer
