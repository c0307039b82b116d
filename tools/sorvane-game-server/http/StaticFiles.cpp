#include "tools/sorvane-game-server/http/StaticFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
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
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    fs::path wanted;
    std::istringstream parts(relative);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == ".") continue;
        // ".." and hidden names (.env, .git, .htpasswd): a web build has none worth serving.
        if (part.front() == '.') return {};
        wanted /= part;
    }
    std::error_code ec;
    fs::path file = fs::weakly_canonical(root / wanted, ec);
    if (ec) return {};
    if (fs::is_directory(file, ec)) file /= "index.html";
    // A link inside the root may point anywhere; what is served stays under the root.
    auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (end != root.end() || !fs::is_regular_file(file, ec)) return {};
    return file;
}

// Whether Accept-Encoding accepts `coding`: named with a q-value above 0, or not named while
// "*" is accepted.
bool Accepts(const std::string& acceptEncoding, std::string_view coding) {
    std::optional<bool> named;
    bool any = false;
    std::istringstream items(acceptEncoding);
    for (std::string item; std::getline(items, item, ',');) {
        const std::size_t start = item.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        std::string name = item.substr(start, item.find_first_of(" \t;", start) - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        bool accepted = true;
        if (const std::size_t q = item.find("q=", start); q != std::string::npos) {
            double quality = 1;
            const char* from = item.c_str() + q + 2;
            const auto [stop, error] = std::from_chars(from, item.c_str() + item.size(), quality);
            accepted = error != std::errc() || stop == from || quality > 0;
        }
        if (name == coding) named = accepted;
        if (name == "*") any = accepted;
    }
    return named.value_or(any);
}

std::string ETagOf(const struct stat& status, std::string_view coding) {
    std::ostringstream tag;
    const auto nanoseconds =
        static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec;
    tag << '"' << std::hex << status.st_size << '-' << nanoseconds << (coding.empty() ? "" : "-") << coding
        << '"';
    return tag.str();
}

bool ReadWhole(int fd, std::uint64_t size, std::string& out) {
    out.resize(size);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

// One "bytes=" range of a file of `size` bytes: none for a header this server does not answer
// as a range (another unit, several ranges, bad syntax: the whole file is sent), or a first byte
// and a length, the length 0 when the range lies outside the file (416).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
std::optional<ByteRange> ParseRange(std::string_view header, std::uint64_t size) {
    while (!header.empty() && header.front() == ' ')
        header.remove_prefix(1);
    if (!header.starts_with("bytes=")) return std::nullopt;
    std::string_view byteRange = header.substr(6);
    while (!byteRange.empty() && byteRange.back() == ' ')
        byteRange.remove_suffix(1);
    if (byteRange.find(',') != std::string_view::npos) return std::nullopt;
    const std::size_t dash = byteRange.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view from = byteRange.substr(0, dash);
    const std::string_view to = byteRange.substr(dash + 1);
    if (from.empty()) { // the last N bytes
        const std::optional<std::uint64_t> suffix = Number(to);
        if (!suffix) return std::nullopt;
        const std::uint64_t length = std::min(*suffix, size);
        return ByteRange{size - length, length};
    }
    const std::optional<std::uint64_t> first = Number(from);
    const std::optional<std::uint64_t> last =
        to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : Number(to);
    if (!first || !last || *last < *first) return std::nullopt;
    if (*first >= size) return ByteRange{0, 0};
    return ByteRange{*first, std::min(*last, size - 1) - *first + 1};
}

} // namespace

StaticFiles::StaticFiles(fs::path root, CompressedElsewhere compressedElsewhere)
    : compressedElsewhere_(std::move(compressedElsewhere)) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_, ec))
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
    auto it = types.find(name.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFileReply StaticFiles::Serve(const StaticFileRequest& request) const {
    StaticFileReply reply;
    fs::path file = Resolve(root_, request.path);
    if (file.empty()) return reply;
    std::error_code ec;
    reply.contentType = ContentTypeFor(file);
    // A precompressed copy beside the file stands for it, never for a range (a range counts the
    // bytes of the file itself). Brotli's copy may be sent for any type: it goes out as an open
    // file, which the HTTP layer leaves as it is. Gzip's copy is not sent for the types the
    // layer compresses itself, as small files of them are handed to it in memory.
    const auto copyOf = [&](std::string_view coding, std::string_view suffix) {
        fs::path copy = file;
        copy += suffix;
        return request.range.empty() && Accepts(request.acceptEncoding, coding) &&
                       fs::is_regular_file(copy, ec)
                   ? copy
                   : fs::path();
    };
    std::string_view coding;
    fs::path sent = copyOf("br", ".br");
    if (!sent.empty()) {
        coding = "br";
    } else if (!(compressedElsewhere_ && compressedElsewhere_(reply.contentType)) &&
               !(sent = copyOf("gzip", ".gz")).empty()) {
        coding = "gzip";
    } else {
        sent = file;
    }
    // Opened once: what is measured, tagged and sent is the same file even if it is replaced.
    Kavro::UniqueFd fd(::open(sent.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reply = {};
        reply.status = 500;
        return reply;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::string tag = ETagOf(status, coding);
    reply.headers = {{"Cache-Control", "no-cache"},
                     {"ETag", tag},
                     {"Vary", "Accept-Encoding"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Accept-Ranges", "bytes"}};
    if (!coding.empty()) reply.headers.emplace_back("Content-Encoding", std::string(coding));
    if (!request.ifNoneMatch.empty() && request.ifNoneMatch.find(tag) != std::string::npos) {
        reply.status = 304;
        return reply;
    }
    // If-Range: the range only while the file is still the one the client has part of.
    const bool rangeApplies = !request.range.empty() && (request.ifRange.empty() || request.ifRange == tag);
    const std::optional<ByteRange> range = rangeApplies ? ParseRange(request.range, size) : std::nullopt;
    if (range && range->length == 0) {
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return reply;
    }
    reply.status = range ? 206 : 200;
    reply.offset = range ? range->first : 0;
    reply.length = range ? range->length : size;
    if (range)
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                        std::to_string(range->first + range->length - 1) +
                                                        "/" + std::to_string(size));
    if (!range && size <= InMemoryBytes && coding != "br") {
        if (!ReadWhole(fd.Get(), size, reply.body)) {
            reply = {};
            reply.status = 500;
        }
        return reply;
    }
    reply.file = std::move(fd);
    return reply;
}

} // namespace SorvaneServer
