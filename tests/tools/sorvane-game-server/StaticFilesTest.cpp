// The web build's files served by the reference game server: what a path may reach (nothing
// outside the root, also through "..", encoded or not, and through links), folders and their
// index, precompressed copies, types, revalidation, and the API beside it over real HTTP.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"
#include "tools/sorvane-game-server/http/StaticFiles.h"

namespace SorvaneServer {
namespace {

namespace fs = std::filesystem;
using TestSupport::TempFolder;

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Header(const StaticFileReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.headers)
        if (key == name) return value;
    return {};
}

// site/ with a page, a program and its gzip copy, a folder with its own index, a link out of
// the root, and a secret beside the root.
class StaticFilesTest : public testing::Test {
protected:
    void SetUp() override {
        Write(_folder.File("site/index.html"), "<!doctype html>page");
        Write(_folder.File("site/sorvane.wasm"), "wasm-bytes");
        Write(_folder.File("site/sorvane.wasm.gz"), "gzip-of-wasm");
        Write(_folder.File("site/sorvane-page.js"), "js");
        Write(_folder.File("site/sorvane-page.js.gz"), "gzip-of-js");
        Write(_folder.File("site/icons/index.html"), "icons page");
        Write(_folder.File("secret.txt"), "secret");
        Write(_folder.File("site/.env"), "DB_PASSWORD=secret");
        Write(_folder.File("site/.git/config"), "secret");
        Write(_folder.File("site/icons/.hidden.png"), "secret");
        fs::create_directory_symlink(_folder.File(""), _folder.File("site/out"));
    }

    TempFolder _folder{"sorvane-static"};
};

TEST_F(StaticFilesTest, PathsReachOnlyFilesUnderTheRoot) {
    StaticFiles files(_folder.File("site"));
    struct Case {
        std::string path;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"/", 200, "<!doctype html>page"},
        {"/index.html", 200, "<!doctype html>page"},
        {"/icons/", 200, "icons page"},
        {"/icons", 200, "icons page"},
        {"//sorvane.wasm", 200, "wasm-bytes"},
        {"/missing.js", 404, ""},
        {"/../secret.txt", 404, ""},
        {"/icons/../../secret.txt", 404, ""},
        {"/out/secret.txt", 404, ""},
        {"/out/site/index.html", 200, "<!doctype html>page"}, // out and back in: still the root's
        {"/..\\secret.txt", 404, ""},
        {std::string("/index.html\0x", 13), 404, ""},
        {"relative.html", 404, ""},
        {"/.env", 404, ""},
        {"/.git/config", 404, ""},
        {"/icons/.hidden.png", 404, ""},
    };
    for (const Case& c : cases) {
        StaticFileReply reply = files.Serve(c.path, "", "");
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.body, c.body) << c.path;
    }
}

TEST_F(StaticFilesTest, GzipCopyIsSentWhenAcceptedAndNotCompressedElsewhere) {
    StaticFiles files(_folder.File("site"),
                      [](const std::string& type) { return type.starts_with("text/"); });
    struct Case {
        const char* path;
        const char* acceptEncoding;
        const char* body;
        bool gzip;
    };
    const Case cases[] = {
        {"/sorvane.wasm", "gzip, deflate, br", "gzip-of-wasm", true},
        {"/sorvane.wasm", "br;q=1.0, gzip;q=0.8", "gzip-of-wasm", true},
        {"/sorvane.wasm", "", "wasm-bytes", false},
        {"/sorvane.wasm", "gzip;q=0", "wasm-bytes", false},
        {"/sorvane.wasm", "deflate", "wasm-bytes", false},
        // The HTTP layer compresses text itself: its copy would be compressed twice.
        {"/sorvane-page.js", "gzip", "js", false},
        // No copy beside it: the file itself.
        {"/index.html", "gzip", "<!doctype html>page", false},
    };
    for (const Case& c : cases) {
        StaticFileReply reply = files.Serve(c.path, c.acceptEncoding, "");
        EXPECT_EQ(reply.status, 200) << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(reply.body, c.body) << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(Header(reply, "Content-Encoding"), c.gzip ? "gzip" : "")
            << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(Header(reply, "Vary"), "Accept-Encoding");
    }
}

// What a reply sends: its body, or the bytes of the file it hands to the connection server.
std::string Sent(const StaticFileReply& reply) {
    if (!reply.file) return reply.body;
    std::string bytes(reply.length, '\0');
    const ssize_t got =
        ::pread(reply.file.Get(), bytes.data(), bytes.size(), static_cast<off_t>(reply.offset));
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// Brotli copies beside the program, a script (a type the HTTP layer compresses itself) and a
// copy whose file is gone: sent when br is accepted and no range is asked for, each coding
// with its own tag.
TEST_F(StaticFilesTest, BrotliCopyIsSentWhenAcceptedAndNoRangeIsAsked) {
    Write(_folder.File("site/sorvane.wasm.br"), "br-of-wasm");
    Write(_folder.File("site/sorvane-page.js.br"), "br-of-js");
    Write(_folder.File("site/orphan.data.br"), "br-without-its-file");
    StaticFiles files(_folder.File("site"),
                      [](const std::string& type) { return type.starts_with("text/"); });
    struct Case {
        const char* path;
        const char* acceptEncoding;
        const char* range;
        int status;
        const char* body;
        const char* coding;
    };
    const Case cases[] = {
        {"/sorvane.wasm", "gzip, deflate, br", "", 200, "br-of-wasm", "br"},
        {"/sorvane.wasm", "BR", "", 200, "br-of-wasm", "br"},
        {"/sorvane.wasm", "*", "", 200, "br-of-wasm", "br"},
        {"/sorvane.wasm", "gzip, br;q=0", "", 200, "gzip-of-wasm", "gzip"},
        {"/sorvane.wasm", "br;q=0.0, *", "", 200, "gzip-of-wasm", "gzip"},
        {"/sorvane.wasm", "identity", "", 200, "wasm-bytes", ""},
        {"/sorvane.wasm", "", "", 200, "wasm-bytes", ""},
        // A range is of the file itself, whatever the client accepts.
        {"/sorvane.wasm", "br, gzip", "bytes=0-3", 206, "wasm", ""},
        {"/sorvane-page.js", "br", "", 200, "br-of-js", "br"},
        {"/sorvane-page.js", "gzip", "", 200, "js", ""},
        {"/orphan.data", "br", "", 404, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.acceptEncoding + " " + c.range);
        StaticFileReply reply = files.Serve(StaticFileRequest{c.path, c.acceptEncoding, "", c.range, ""});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(Sent(reply), c.body);
        EXPECT_EQ(Header(reply, "Content-Encoding"), c.coding);
        if (c.status != 404) EXPECT_EQ(Header(reply, "Vary"), "Accept-Encoding");
    }
    // One tag per coding; each revalidates only its own.
    const std::string br = Header(files.Serve("/sorvane.wasm", "br", ""), "ETag");
    const std::string gzip = Header(files.Serve("/sorvane.wasm", "gzip", ""), "ETag");
    const std::string plain = Header(files.Serve("/sorvane.wasm", "", ""), "ETag");
    EXPECT_NE(br, gzip);
    EXPECT_NE(br, plain);
    EXPECT_NE(gzip, plain);
    EXPECT_EQ(files.Serve("/sorvane.wasm", "br", br).status, 304);
    EXPECT_EQ(files.Serve("/sorvane.wasm", "", br).status, 200);
}

TEST_F(StaticFilesTest, TypesAndRevalidation) {
    StaticFiles files(_folder.File("site"));
    EXPECT_EQ(StaticFiles::ContentTypeFor("sorvane.wasm"), "application/wasm");
    EXPECT_EQ(StaticFiles::ContentTypeFor("sorvane.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(StaticFiles::ContentTypeFor("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(StaticFiles::ContentTypeFor("manifest.webmanifest"),
              "application/manifest+json; charset=utf-8");
    EXPECT_EQ(StaticFiles::ContentTypeFor("icon.svg"), "image/svg+xml");
    EXPECT_EQ(StaticFiles::ContentTypeFor("sorvane.data"), "application/octet-stream");
    EXPECT_EQ(StaticFiles::ContentTypeFor("no-extension"), "application/octet-stream");

    StaticFileReply first = files.Serve("/sorvane.wasm", "gzip", "");
    EXPECT_EQ(first.contentType, "application/wasm");
    EXPECT_EQ(Header(first, "Cache-Control"), "no-cache");
    const std::string tag = Header(first, "ETag");
    ASSERT_FALSE(tag.empty());
    StaticFileReply again = files.Serve("/sorvane.wasm", "gzip", tag);
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // The plain file is another representation: its tag differs.
    EXPECT_NE(Header(files.Serve("/sorvane.wasm", "", ""), "ETag"), tag);
    EXPECT_EQ(files.Serve("/sorvane.wasm", "", tag).status, 200);

    EXPECT_THROW(StaticFiles(_folder.File("no-such-folder")), std::invalid_argument);
    EXPECT_THROW(StaticFiles(_folder.File("secret.txt")), std::invalid_argument);
}

// A file larger than what is read into memory, sent by the connection server, and byte ranges
// of it: one range is a 206 of just those bytes; several, overlapping or not, get the whole
// file (never a reply of many parts); If-Range asks for the range only while the file is the
// same.
TEST_F(StaticFilesTest, LargeFilesAreStreamedAndOneRangeIsAnsweredWith206) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < 5 * 1024 * 1024 + 17; ++i)
        bytes += static_cast<char>('a' + i % 26) + std::to_string(i);
    Write(_folder.File("site/big.data"), bytes);
    const std::string size = std::to_string(bytes.size());
    GameServer store(":memory:", {});
    GameRequestHandler handler(store);
    GameHttpOptions options;
    options.port = 0;
    options.webRoot = _folder.File("site");
    GameHttpServer server(&handler, options);
    httplib::Client client("127.0.0.1", server.Start());

    httplib::Result whole = client.Get("/big.data");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_TRUE(whole->body == bytes) << "the streamed file differs";
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    const std::string tag = whole->get_header_value("ETag");

    std::string manyRanges = "bytes=0-0";
    for (int i = 1; i < 200; ++i)
        manyRanges += "," + std::to_string(i) + "-" + std::to_string(i + 100000);
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
        std::string body;
        std::string contentRange;
    };
    const std::vector<Case> cases = {
        {"first bytes", {{"Range", "bytes=0-9"}}, 206, bytes.substr(0, 10), "bytes 0-9/" + size},
        {"from the middle on",
         {{"Range", "bytes=5000000-"}},
         206,
         bytes.substr(5000000),
         "bytes 5000000-" + std::to_string(bytes.size() - 1) + "/" + size},
        {"the last bytes",
         {{"Range", "bytes=-7"}},
         206,
         bytes.substr(bytes.size() - 7),
         "bytes " + std::to_string(bytes.size() - 7) + "-" + std::to_string(bytes.size() - 1) + "/" + size},
        {"past the end", {{"Range", "bytes=" + size + "-"}}, 416, "", "bytes */" + size},
        {"two ranges", {{"Range", "bytes=0-1,10-11"}}, 200, bytes, ""},
        {"overlapping ranges", {{"Range", "bytes=0-,0-,0-"}}, 200, bytes, ""},
        {"two hundred ranges", {{"Range", manyRanges}}, 200, bytes, ""},
        {"another unit (cpp-httplib refuses what it cannot read)", {{"Range", "items=0-9"}}, 416, "", ""},
        {"If-Range of this file",
         {{"Range", "bytes=0-9"}, {"If-Range", tag}},
         206,
         bytes.substr(0, 10),
         "bytes 0-9/" + size},
        {"If-Range of an older file", {{"Range", "bytes=0-9"}, {"If-Range", "\"old\""}}, 200, bytes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Result result = client.Get("/big.data", c.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status != 416) EXPECT_TRUE(result->body == c.body) << result->body.size() << " bytes";
        EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(result->get_header_value("Content-Type").find("multipart"), std::string::npos);
    }
    // A small file's range too, and a HEAD, which sends the length without the body.
    httplib::Result small = client.Get("/index.html", {{"Range", "bytes=2-5"}});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 206);
    EXPECT_EQ(small->body, "doct");
    httplib::Result head = client.Head("/big.data");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), size);
    EXPECT_TRUE(head->body.empty());
    // A range header on a game path does not cut its reply.
    httplib::Result api = client.Post("/api/game/userInfo", {{"Range", "bytes=0-3"}}, "gameNo=2&uuid=x",
                                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_EQ(nlohmann::json::parse(api->body, nullptr, false).value("code", 0), -1) << api->body;
}

TEST_F(StaticFilesTest, ServerAnswersFilesAndApiOnOneOrigin) {
    GameServer store(":memory:", {});
    store.EnsureGuestAccount("guest", "sorvane-guest");
    GameRequestHandler handler(store);
    std::vector<std::string> log;
    std::mutex logMutex;
    GameHttpOptions options;
    options.port = 0;
    options.webRoot = _folder.File("site");
    options.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    GameHttpServer server(&handler, options);
    httplib::Client client("127.0.0.1", server.Start());
    // The fixture's gzip copy is not gzip: the bytes as sent are compared.
    client.set_decompress(false);

    httplib::Result wasm = client.Get("/sorvane.wasm", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(wasm->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(wasm->body, "gzip-of-wasm");
    // A script's brotli copy goes out once compressed: the HTTP layer, which compresses text
    // itself, leaves it alone.
    Write(_folder.File("site/sorvane-page.js.br"), "br-of-js");
    httplib::Result script = client.Get("/sorvane-page.js", {{"Accept-Encoding", "br, gzip"}});
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body, "br-of-js");
    EXPECT_EQ(script->get_header_value_count("Content-Encoding"), 1u);
    EXPECT_EQ(script->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    httplib::Result missing = client.Get("/%2e%2e/secret.txt");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body.find("secret"), std::string::npos);

    TestSupport::HttpAnswer login = TestSupport::PostForm(
        client, "/api/game/login",
        TestSupport::FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "sorvane-guest"}}));
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.body.value("code", 0), 1);
    // A GET under /api/ stays the API's (its error record), never a file.
    httplib::Result apiGet = client.Get("/api/game/login");
    ASSERT_TRUE(apiGet);
    EXPECT_EQ(apiGet->status, 405);
    server.Stop();

    std::lock_guard lock(logMutex);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "GET /sorvane.wasm http=200");
    EXPECT_EQ(log[1], "GET /sorvane-page.js http=200");
    EXPECT_EQ(log[2], "GET /../secret.txt http=404");
    EXPECT_EQ(log[3].rfind("POST /api/game/login code=1", 0), 0u) << log[3];
}

} // namespace
} // namespace SorvaneServer
