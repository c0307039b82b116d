/*
 * Answers the requests under /teacher with pages, redirects and files. Handle serves static files
 * and the login form without a session; for the rest it finds the session from the cookie, checks
 * the form token of a POST and passes a Context down through Route, ClassRoute and PupilRoute. The
 * teacher number in that Context goes into the store's class and pupil lookups, and an empty
 * result becomes NotFound. Handle adds the same security headers to each response, whichever
 * branch made it.
 */
#include "tools/sorvane-game-server/teacher/TeacherPages.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "tools/sorvane-game-server/game/FormFields.h"
#include "tools/sorvane-game-server/game/GameSecrets.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/LoginThrottle.h"
#include "tools/sorvane-game-server/game/TextRules.h"
#include "tools/sorvane-game-server/teacher/ChildPassword.h"
#include "tools/sorvane-game-server/teacher/PupilListReader.h"
#include "tools/sorvane-game-server/teacher/RosterCsv.h"
#include "tools/sorvane-game-server/teacher/TeacherSecrets.h"
#include "tools/sorvane-game-server/teacher/TeacherStore.h"
#include "tools/sorvane-game-server/teacher/TeacherViews.h"

namespace SorvaneServer {

namespace {

// The closing slash keeps a path such as "/teachers" from matching.
constexpr std::string_view kRoot = "/teacher/";
// One text for an unknown id and a wrong password, so the page does not tell which ids exist.
constexpr const char* kWrongLogin = "아이디 또는 비밀번호가 올바르지 않습니다.";

// The whole text must be a number above zero: "12a", "-3", "0", an empty text and a value too
// large for 64 bits all give none.
std::optional<std::int64_t> PositiveNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// "classes/7/pupils" gives three parts, and a closing slash adds none. The parts are views into
// the path, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view rest) {
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return parts;
}

std::string CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t semicolon = header.find(';');
        std::string_view pair = header.substr(0, semicolon);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // The '=' right after the name is required, so a longer cookie name with the same start
        // does not match. The first match wins.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        if (semicolon == std::string_view::npos) break;
        header.remove_prefix(semicolon + 1);
    }
    return {};
}

// A missing field reads as empty, so handlers treat absent and blank alike.
std::string Field(const FormFields& form, std::string_view name) {
    const std::string* value = form.Find(name);
    return value ? *value : std::string();
}

TeacherResponse Html(int status, std::string body) {
    TeacherResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// After a 303 the browser fetches the new address with GET, so reloading that page does not send
// the form again.
TeacherResponse Redirect(std::string location) {
    TeacherResponse response;
    response.status = 303;
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

std::string ClassPath(std::int64_t classId) {
    return "/teacher/classes/" + std::to_string(classId);
}

std::string PupilPath(std::int64_t classId, std::int64_t userNo) {
    return ClassPath(classId) + "/pupils/" + std::to_string(userNo);
}

// The limit counts bytes: 120 bytes hold 40 Korean syllables.
bool FitText(const std::string& text, std::size_t maxBytes) {
    return !text.empty() && text.size() <= maxBytes && TextRules::IsValidUtf8(text) &&
           !TextRules::HasControlCharacter(text);
}

} // namespace

// One request with its teacher: the form, the session and what every page and audit entry needs.
struct TeacherPages::Context {
    // The request and the form are only referred to; both must outlive the Context, as they do in
    // Handle.
    const TeacherRequest& request;
    const FormFields& form;
    TeacherSession session;
    // Read once per request, so its session check, week start and audit entry agree on the time.
    std::int64_t now = 0;

    bool IsPost() const { return request.method == "POST"; }
    // Bound to the session's key and to one path, so a token made for a pupil's lock form does not
    // pass on the remove form.
    std::string Token(const std::string& formPath) const {
        return TeacherSecrets::FormToken(session.csrfKey, formPath);
    }
    // A teacher without a name is shown by login id. The logout token is included because the
    // frame is shared by the pages of a logged-in teacher.
    PageFrame Frame(std::string title) const {
        return {std::move(title), session.name.empty() ? session.loginId : session.name,
                Token("/teacher/logout")};
    }
    AuditEntry Audit(std::string action, std::string detail = {}) const {
        return {session.teacherNo, std::move(action), std::move(detail), request.client};
    }
    PupilRef Pupil(std::int64_t classId, std::int64_t userNo) const {
        return {session.teacherNo, classId, userNo};
    }
};

// The folder is read from options_, as the parameter has been moved from by then; options_ must
// therefore be declared before views_.
TeacherPages::TeacherPages(GameServer& server, TeacherPageOptions options)
    : server_(server), options_(std::move(options)),
      store_(std::make_unique<TeacherStore>(server.Store().Connections())),
      views_(std::make_unique<TeacherViews>(options_.filesFolder)) {}

// Defined here, where TeacherStore and TeacherViews are complete types, as deleting them requires.
TeacherPages::~TeacherPages() = default;

std::string TeacherPages::DefaultFilesFolder() {
    // The installed folder wins when it exists; the source folder is returned without a check.
    if (std::filesystem::is_directory(SORVANE_TEACHER_FILES_INSTALLED))
        return SORVANE_TEACHER_FILES_INSTALLED;
    return SORVANE_TEACHER_FILES_SOURCE;
}

bool TeacherPages::IsTeacherPath(std::string_view path) {
    // Handle depends on this test: it cuts the root off the path, and substr throws when the path
    // is shorter than that.
    return path == "/teacher" || path.substr(0, kRoot.size()) == kRoot;
}

// Each refusal is an std::invalid_argument with a message for the person adding the teacher. The
// id follows the pupils' rules, and the name may be empty.
std::int64_t TeacherPages::AddTeacher(GameServer& server, const std::string& loginId, const std::string& name,
                                      const std::string& password) {
    if (!PupilListReader::LoginIdProblem(loginId).empty())
        throw std::invalid_argument(
            "the teacher ID must be 1 to 64 bytes of UTF-8 without spaces or control characters");
    if (password.empty()) throw std::invalid_argument("the password is empty");
    if (password.size() > PupilListReader::MaxPasswordBytes)
        throw std::invalid_argument("the password is longer than 1024 bytes");
    if (!name.empty() && !FitText(name, 200))
        throw std::invalid_argument(
            "the name must be UTF-8 text of at most 200 bytes without control characters");
    // The store returns no number when the id is taken. Only the password's hash is handed over.
    const std::optional<std::int64_t> teacherNo =
        TeacherStore(server.Store().Connections())
            .AddTeacher(loginId, name, GameSecrets::HashPassword(password), server.Now());
    if (!teacherNo) throw std::invalid_argument("a teacher with this ID already exists");
    return *teacherNo;
}

// Clearing must repeat the name and path, or the browser would keep the old cookie beside the new
// one. The path keeps the cookie off the game's own addresses, and HttpOnly keeps it from page
// scripts.
std::string TeacherPages::SessionCookie(const std::string& value, bool clear) const {
    std::string cookie =
        std::string(CookieName) + "=" + value + "; Path=/teacher/; HttpOnly; SameSite=Strict";
    // Set only behind TLS, because browsers generally do not send a Secure cookie over plain HTTP.
    if (options_.behindTls) cookie += "; Secure";
    if (clear) cookie += "; Max-Age=0";
    return cookie;
}

std::string TeacherPages::GameAddress(const TeacherRequest& request) const {
    if (!options_.gameAddress.empty()) return options_.gameAddress;
    return std::string(options_.behindTls ? "https://" : "http://") + request.host + "/";
}

TeacherResponse TeacherPages::Handle(const TeacherRequest& request) const {
    // The branches return from this lambda, not from Handle, so none can skip the headers added
    // below.
    TeacherResponse response = [&]() -> TeacherResponse {
        // The session cookie's path is "/teacher/", so the address without the slash would not
        // receive it.
        if (request.path == "/teacher") return Redirect("/teacher/");
        const std::vector<std::string_view> parts =
            SplitPath(std::string_view(request.path).substr(kRoot.size()));

        // Served before the session check, so pages shown without a login can load their style and
        // script too.
        if (parts.size() == 2 && parts[0] == "static") {
            const std::string* asset = views_->Asset(std::string(parts[1]));
            if (!asset || request.method != "GET")
                return Html(404, views_->Message({"없음", "", ""}, "페이지를 찾을 수 없습니다.", ""));
            TeacherResponse file;
            file.body = *asset;
            file.contentType =
                parts[1].ends_with(".css") ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8";
            return file;
        }

        std::string problem;
        // Other methods get the form of an empty body, so the code below has a form in either
        // case.
        const std::optional<FormFields> parsed =
            request.method == "POST" ? FormFields::Parse(request.body, &problem) : FormFields::Parse("");
        if (!parsed)
            return Html(
                400, views_->Message({"잘못된 요청", "", ""}, "요청을 읽을 수 없습니다.", "다시 해 주세요."));

        // No form token is checked here: tokens derive from a session's key, and there is no
        // session yet.
        if (parts.size() == 1 && parts[0] == "login") {
            if (request.method == "POST") return LogIn(request, *parsed);
            return Html(200, views_->Login("", ""));
        }

        const std::string token = CookieValue(request.cookie, CookieName);
        const std::int64_t now = server_.Now();
        std::optional<TeacherSession> session;
        // The cookie's token is hashed first, as LogIn stores only the hash. The last argument is
        // the idle limit as a time: 10000 with 1800 idle seconds gives 8200.
        if (!token.empty())
            session =
                store_->UseSession(TeacherSecrets::HashToken(token), now, now - options_.sessionIdleSeconds);
        if (!session) {
            TeacherResponse login = Redirect("/teacher/login");
            // A cookie that no longer leads to a session is deleted, so the browser stops sending
            // it.
            if (!token.empty()) login.headers.emplace_back("Set-Cookie", SessionCookie("", true));
            return login;
        }
        Context context{request, *parsed, *session, now};
        // The token is worked out again for the exact path posted to. A new form must therefore
        // ask for its token with the same path as its action, or it ends in the 403 below.
        if (context.IsPost() &&
            !TeacherSecrets::SameToken(Field(*parsed, "csrf"), context.Token(request.path))) {
            TeacherResponse refused =
                Html(403, views_->Message(context.Frame("다시 해 주세요"), "요청이 만료되었습니다.",
                                          "페이지를 새로 고친 뒤 다시 해 주세요."));
            refused.teacherNo = session->teacherNo;
            return refused;
        }
        TeacherResponse routed = Route(context, parts);
        routed.teacherNo = session->teacherNo;
        return routed;
    }();
    // Some pages show passwords in plain text, so no cache may keep any response.
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    // Scripts and styles load from this server only; inline ones do not run, so new ones belong in
    // the static files.
    response.headers.emplace_back(
        "Content-Security-Policy",
        "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; "
        "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    return response;
}

TeacherResponse TeacherPages::LogIn(const TeacherRequest& request, const FormFields& form) const {
    const std::string loginId = Field(form, "login_id");
    const std::string password = Field(form, "password");
    // Turned away before the throttle, the store and the password hash are touched.
    if (loginId.empty() || password.empty() || password.size() > PupilListReader::MaxPasswordBytes)
        return Html(200, views_->Login(loginId, kWrongLogin));
    // The pupils' throttle with keys of the teachers' own: a growing wait per id as typed and per
    // client address, never a lock.
    const ThrottleKey accountKey{"teacher-account", loginId, ThrottleRule::PerAccount()};
    std::vector<ThrottleKey> keys{accountKey};
    // Without a client address only the account key counts; an empty one would put such clients
    // under one shared key.
    if (!request.client.empty())
        keys.push_back({"teacher-address", request.client, ThrottleRule::PerAddress()});
    const LoginThrottle& throttle = server_.Throttle();
    // The wait comes before the lookup, so known and unknown ids are held up alike.
    throttle.WaitBeforeAttempt(keys);

    const std::optional<TeacherLogin> teacher = store_->FindTeacherLogin(loginId);
    if (!teacher) {
        // An unknown id goes through a password check too, so a quick answer does not give it
        // away.
        GameSecrets::VerifyAgainstNobody(password);
        throttle.RecordFailure(keys);
        return Html(200, views_->Login(loginId, kWrongLogin));
    }
    const std::int64_t now = server_.Now();
    if (!GameSecrets::VerifyPassword(teacher->passwordHash, password)) {
        throttle.RecordFailure(keys);
        store_->Audit({teacher->teacherNo, "login-failed", "", request.client}, now);
        return Html(200, views_->Login(loginId, kWrongLogin));
    }
    // Success is reported for the account key alone; one good login does not vouch for its whole
    // address.
    throttle.RecordSuccess(accountKey);
    const std::string token = TeacherSecrets::NewToken();
    // The store gets the token's hash, while the token itself goes only into the cookie. The
    // second random token is independent of the first, so neither reveals the other.
    store_->AddSession(TeacherSecrets::HashToken(token), teacher->teacherNo, TeacherSecrets::NewToken(), now,
                       now - options_.sessionIdleSeconds);
    store_->Audit({teacher->teacherNo, "login", "", request.client}, now);
    TeacherResponse response = Redirect("/teacher/classes");
    response.headers.emplace_back("Set-Cookie", SessionCookie(token, false));
    response.teacherNo = teacher->teacherNo;
    return response;
}

// A wrong address and another teacher's class get the same answer, which does not reveal that the
// class exists.
TeacherResponse TeacherPages::NotFound(const Context& context) const {
    return Html(404, views_->Message(context.Frame("찾을 수 없음"), "찾을 수 없습니다.",
                                     "주소가 잘못되었거나 선생님의 학급이 아닙니다."));
}

TeacherResponse TeacherPages::Route(Context& context, const std::vector<std::string_view>& parts) const {
    // "/teacher/" leaves no parts and "/teacher//" one empty part; past this line parts[0] exists.
    if (parts.empty() || (parts.size() == 1 && parts[0].empty())) return Redirect("/teacher/classes");
    // Logging out takes a POST, so a mere link cannot do it; a GET falls through to NotFound.
    if (parts.size() == 1 && parts[0] == "logout" && context.IsPost()) {
        // The session ends in the store as well, since deleting the cookie alone would leave the
        // token usable.
        store_->EndSession(TeacherSecrets::HashToken(CookieValue(context.request.cookie, CookieName)));
        store_->Audit(context.Audit("logout"), context.now);
        TeacherResponse response = Redirect("/teacher/login");
        response.headers.emplace_back("Set-Cookie", SessionCookie("", true));
        return response;
    }
    if (parts[0] != "classes") return NotFound(context);
    if (parts.size() == 1) {
        std::string error;
        if (context.IsPost()) {
            const std::string name = Field(context.form, "name");
            // Parsed as 64 bits and held to 2000 to 2100 before the cast to int.
            const std::optional<std::int64_t> year = PositiveNumber(Field(context.form, "school_year"));
            if (!FitText(name, 120))
                error = "학급 이름을 적어 주세요(120바이트까지).";
            else if (!year || *year < 2000 || *year > 2100)
                error = "학년도는 2000부터 2100까지의 숫자로 적어 주세요.";
            else
                return Redirect(ClassPath(store_->AddClass(
                    name, static_cast<int>(*year), context.Audit("add-class", "name=" + name), context.now)));
        }
        // Reached by a GET, or by a POST that failed a check, which shows the list again with its
        // message; a successful POST has already redirected.
        return Html(error.empty() ? 200 : 422,
                    views_->Classes(context.Frame("내 학급"), store_->ListClasses(context.session.teacherNo),
                                    context.Token("/teacher/classes"), error));
    }
    const std::optional<std::int64_t> classId = PositiveNumber(parts[1]);
    if (!classId) return NotFound(context);
    // The first two parts are used up: "classes/7/pupils/5" hands on "pupils" and "5".
    return ClassRoute(context, *classId, std::vector<std::string_view>(parts.begin() + 2, parts.end()));
}

TeacherResponse TeacherPages::ClassRoute(Context& context, std::int64_t classId,
                                         const std::vector<std::string_view>& parts) const {
    // Looked up with the teacher's number before any branch, so each address below a class passes
    // this check.
    const std::optional<ClassInfo> klass = store_->FindClass(context.session.teacherNo, classId);
    if (!klass) return NotFound(context);
    if (parts.empty() && !context.IsPost()) return ShowClass(context, classId);
    if (parts.size() == 1 && parts[0] == "roster.csv" && !context.IsPost()) {
        TeacherResponse csv;
        csv.contentType = "text/csv; charset=utf-8";
        csv.body = RosterCsv(
            *klass, store_->Roster(context.session.teacherNo, classId, TeacherViews::WeekStart(context.now)));
        // The name uses the class number, not its title, so it needs no escaping in the header.
        csv.headers.emplace_back("Content-Disposition",
                                 "attachment; filename=\"roster-" + std::to_string(classId) + ".csv\"");
        return csv;
    }
    if (parts.size() == 1 && parts[0] == "pupils" && context.IsPost()) return AddPupils(context, classId);
    if (parts.size() >= 2 && parts.size() <= 3 && parts[0] == "pupils") {
        const std::optional<std::int64_t> userNo = PositiveNumber(parts[1]);
        if (!userNo) return NotFound(context);
        const std::string_view action = parts.size() == 3 ? parts[2] : std::string_view();
        // The pupil's page has no action and must not be a POST, while an action must be one.
        // Equal values mean a mismatch: a GET of ".../lock" gives false and false.
        if (action.empty() == context.IsPost()) return NotFound(context);
        return PupilRoute(context, classId, *userNo, action);
    }
    return NotFound(context);
}

// Also redraws the page after a failed addition, with the teacher's text put back so that only the
// bad lines need changing.
TeacherResponse TeacherPages::ShowClass(Context& context, std::int64_t classId, std::string addText,
                                        std::vector<PupilRowError> errors, std::string notice) const {
    const std::optional<ClassInfo> klass = store_->FindClass(context.session.teacherNo, classId);
    if (!klass) return NotFound(context);
    ClassPage page;
    page.klass = *klass;
    page.pupils = store_->Roster(context.session.teacherNo, classId, TeacherViews::WeekStart(context.now));
    // The add form posts to the "/pupils" address below the class, not to the class page itself.
    page.addToken = context.Token(ClassPath(classId) + "/pupils");
    page.addText = std::move(addText);
    page.errors = std::move(errors);
    page.notice = std::move(notice);
    const int status = page.errors.empty() ? 200 : 422;
    return Html(status, views_->Class(context.Frame(klass->name), page));
}

// Adds the whole list or none of it: any error, from the reader or about a taken id, leads back to
// the form before a card is shown.
TeacherResponse TeacherPages::AddPupils(Context& context, std::int64_t classId) const {
    const std::string text = Field(context.form, "rows");
    PupilList list = PupilListReader::Read(text);
    if (!list.rows.empty() && list.errors.empty()) {
        std::vector<std::string> ids;
        for (const PupilRow& row : list.rows)
            ids.push_back(row.loginId);
        // Asking early spares hashing a list that would be refused, and lets each taken id be
        // reported on its own line.
        const std::set<std::string> taken = store_->TakenLoginIds(ids);
        for (const PupilRow& row : list.rows)
            if (taken.contains(row.loginId)) list.errors.push_back({row.line, "이미 있는 아이디입니다."});
    }
    if (!list.errors.empty()) return ShowClass(context, classId, text, std::move(list.errors));

    // Hashes are made before the transaction, which then only writes.
    std::vector<NewPupil> pupils;
    std::vector<LoginCard> cards;
    std::string ids;
    for (const PupilRow& row : list.rows) {
        // The plain password goes only to the card; the store gets its hash, so this response is
        // the one chance to print it.
        const std::string password = row.password.empty() ? ChildPassword::Make() : row.password;
        pupils.push_back({row.loginId, row.grade, GameSecrets::HashPassword(password)});
        cards.push_back({row.loginId, row.grade, password});
        // Joined as "kim,lee" for the audit entry, which names ids but no passwords.
        ids += (ids.empty() ? "" : ",") + row.loginId;
    }
    // Another request may have taken an id since the first check, so the store's answer is what
    // decides.
    const std::set<std::string> taken =
        store_->AddPupils(context.session.teacherNo, classId, pupils,
                          context.Audit("add-pupils", "class=" + std::to_string(classId) + " count=" +
                                                          std::to_string(pupils.size()) + " ids=" + ids),
                          context.now);
    if (!taken.empty()) {
        std::vector<PupilRowError> errors;
        for (const PupilRow& row : list.rows)
            if (taken.contains(row.loginId)) errors.push_back({row.line, "이미 있는 아이디입니다."});
        return ShowClass(context, classId, text, std::move(errors));
    }
    const std::optional<ClassInfo> klass = store_->FindClass(context.session.teacherNo, classId);
    if (!klass) return NotFound(context);
    // Answered directly, not by a redirect, because a following request could no longer get at the
    // passwords.
    return Html(200,
                views_->Cards(context.Frame("로그인 카드"), *klass, cards, GameAddress(context.request)));
}

TeacherResponse TeacherPages::PupilRoute(Context& context, std::int64_t classId, std::int64_t userNo,
                                         std::string_view action) const {
    const PupilRef ref = context.Pupil(classId, userNo);
    const std::optional<ClassInfo> klass = store_->FindClass(context.session.teacherNo, classId);
    const std::optional<RosterPupil> pupil = store_->FindPupil(ref, TeacherViews::WeekStart(context.now));
    // Both must be found before any action runs, so the actions below can use them unchecked.
    if (!klass || !pupil) return NotFound(context);
    const std::string path = PupilPath(classId, userNo);

    if (action.empty()) {
        PupilPage page;
        page.klass = *klass;
        page.pupil = *pupil;
        // The current class is left out, as it is no target for a move.
        for (const ClassInfo& other : store_->ListClasses(context.session.teacherNo))
            if (other.classId != classId) page.otherClasses.push_back(other);
        // One token per form, each for its own path.
        page.passwordToken = context.Token(path + "/password");
        page.lockToken = context.Token(path + "/lock");
        page.moveToken = context.Token(path + "/move");
        page.removeToken = context.Token(path + "/remove");
        return Html(200, views_->Pupil(context.Frame(pupil->loginId), page));
    }
    if (action == "password") {
        const std::string password = ChildPassword::Make();
        // When the store refuses, the new password is not shown, as it was not set.
        if (!store_->SetPassword(ref, GameSecrets::HashPassword(password), context.Audit("reset-password"),
                                 context.now))
            return NotFound(context);
        return Html(200,
                    views_->Cards(context.Frame("새 비밀번호"), *klass,
                                  {{pupil->loginId, pupil->grade, password}}, GameAddress(context.request)));
    }
    if (action == "lock") {
        // The form states the wanted state instead of toggling, so sending it twice changes
        // nothing more; a value other than "1" unlocks.
        const bool locked = Field(context.form, "locked") == "1";
        if (!store_->SetLocked(ref, locked, context.Audit(locked ? "lock" : "unlock"), context.now))
            return NotFound(context);
        return Redirect(path);
    }
    if (action == "move") {
        // A missing number, the same class and a move the store refuses all end in NotFound. The
        // order matters: the number is read only after it is known to exist.
        const std::optional<std::int64_t> toClass = PositiveNumber(Field(context.form, "to_class"));
        if (!toClass || *toClass == classId ||
            !store_->Move(ref, *toClass, context.Audit("move", "to=" + std::to_string(*toClass)),
                          context.now))
            return NotFound(context);
        // The pupil's address contains the class, so the old one no longer fits after the move.
        return Redirect(PupilPath(*toClass, userNo));
    }
    if (action == "remove") {
        // Asked twice: the first post only asks again.
        if (Field(context.form, "confirm") != "yes")
            return Html(200, views_->ConfirmRemove(context.Frame("학생 지우기"), *klass, *pupil,
                                                   context.Token(path + "/remove")));
        if (!store_->Remove(ref, context.Audit("remove"), context.now)) return NotFound(context);
        // The pupil's own page is gone now, so the class page follows.
        return Redirect(ClassPath(classId));
    }
    return NotFound(context);
}

} // namespace SorvaneServer
