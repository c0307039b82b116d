// The teacher's page under /teacher/: routes, sessions and safety checks, between the HTTP layer
// (which only converts requests) and TeacherStore / TeacherViews.
//
// Safety: teacher passwords are hashed like pupils' (GameSecrets, argon2id); the session cookie
// is HttpOnly, SameSite=Strict, limited to /teacher/, and Secure when the server sits behind TLS;
// the database keeps only the hash of a session id, and a session ends after idling; every form
// carries its own CSRF token (a keyed hash of the form's path); a class or pupil of another
// teacher answers 404, the same as one that does not exist; every change goes to the audit table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sorvane-game-server/teacher/PupilListReader.h"

namespace SorvaneServer {

class FormFields;
class GameServer;
class TeacherStore;
class TeacherViews;
struct TeacherSession;

struct TeacherPageOptions {
    // The templates, style sheets and script (tools/sorvane-game-server/teacher/files).
    std::string filesFolder;
    // A TLS reverse proxy sits in front: cookies get Secure, and the game's address is https.
    bool behindTls = false;
    std::int64_t sessionIdleSeconds = 30 * 60;
    // The game's address on login cards; empty means this server's own address as the request names it.
    std::string gameAddress;
};

struct TeacherRequest {
    std::string method;
    std::string path;
    std::string cookie; // the Cookie header
    std::string body;   // URL-encoded form
    std::string client; // the client's address, for the audit table
    std::string host;   // the Host header (already checked by the origin guard)
};

struct TeacherResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::int64_t teacherNo = 0; // for the request log
};

class TeacherPages {
public:
    static constexpr const char* CookieName = "sorvane_teacher";

    // Throws std::runtime_error when the files folder is missing or a template is broken.
    TeacherPages(GameServer& server, TeacherPageOptions options);
    ~TeacherPages();
    TeacherPages(const TeacherPages&) = delete;
    TeacherPages& operator=(const TeacherPages&) = delete;

    static bool IsTeacherPath(std::string_view path);
    // Where the files are without --teacher-files: the installed folder, else the source tree's.
    static std::string DefaultFilesFolder();

    TeacherResponse Handle(const TeacherRequest& request) const;

    // add-teacher: throws std::invalid_argument for a taken or unfit id or an empty password.
    static std::int64_t AddTeacher(GameServer& server, const std::string& loginId, const std::string& name,
                                   const std::string& password);

private:
    struct Context;

    TeacherResponse LogIn(const TeacherRequest& request, const FormFields& form) const;
    TeacherResponse Route(Context& context, const std::vector<std::string_view>& parts) const;
    TeacherResponse ClassRoute(Context& context, std::int64_t classId,
                               const std::vector<std::string_view>& parts) const;
    TeacherResponse PupilRoute(Context& context, std::int64_t classId, std::int64_t userNo,
                               std::string_view action) const;
    TeacherResponse ShowClass(Context& context, std::int64_t classId, std::string addText = {},
                              std::vector<PupilRowError> errors = {}, std::string notice = {}) const;
    TeacherResponse AddPupils(Context& context, std::int64_t classId) const;
    TeacherResponse NotFound(const Context& context) const;
    std::string GameAddress(const TeacherRequest& request) const;
    std::string SessionCookie(const std::string& value, bool clear) const;

    GameServer& server_;
    TeacherPageOptions options_;
    std::unique_ptr<TeacherStore> store_;
    std::unique_ptr<TeacherViews> views_;
};

} // namespace SorvaneServer
