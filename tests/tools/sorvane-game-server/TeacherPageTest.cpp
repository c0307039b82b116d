// The teacher's page through TeacherPages::Handle, on both stores: a teacher reaches only their
// own classes and pupils (another teacher's ids answer 404 and change nothing), forms need their
// own CSRF token, sessions are cookies that end after idling and are kept as hashes, adding
// pupils is all or nothing, logins are held longer after failures (never locked), and the roster counts play
// time from heartbeat minutes only.
#include <gtest/gtest.h>

#include <regex>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tests/tools/sorvane-game-server/StoreKinds.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/LoginThrottle.h"
#include "tools/sorvane-game-server/store/SqlConnectionPool.h"
#include "tools/sorvane-game-server/teacher/TeacherPages.h"
#include "tools/sorvane-game-server/teacher/TeacherSecrets.h"
#include "tools/sorvane-game-server/teacher/TeacherViews.h"

namespace SorvaneServer {
namespace {

using TestSupport::FormBody;

// Sends hand-built requests to TeacherPages::Handle without a network and checks the answers, the
// accounts and the database rows behind them. Each test gets a fresh store with a GameServer on
// it, and the pages work on that same server, so a pupil added through a form can log in to the
// game at once. A test usually logs in, carries the cookie along, fetches the page that holds a
// form to read its CSRF token, and then posts. Time and login waits are faked: the clock reads a
// field that tests move by hand, and waits are written down instead of slept. Every test runs once
// for SQLite and once for PostgreSQL.
constexpr std::int64_t kIdleSeconds = 30 * 60;

// The value of a response header, or empty.
std::string Header(const TeacherResponse& response, const std::string& name) {
    // Names are compared with exact case, and the first match wins if a header is repeated.
    for (const auto& [key, value] : response.headers)
        if (key == name) return value;
    return {};
}

// The CSRF token of the form that posts to `action` on `html`.
std::string TokenFor(const std::string& html, const std::string& action) {
    // The quote right after the action keeps "/teacher/classes" from matching a form that posts to
    // "/teacher/classes/5/pupils". The action goes into the pattern unescaped, so it must hold no
    // regex characters. Other inputs may stand before the token, which is why the token is group
    // 2.
    const std::regex form(
        "action=\"" + action +
        "\"[^>]*>(<input [^>]*>)*?<input type=\"hidden\" name=\"csrf\" value=\"([0-9a-f]+)\"");
    std::smatch match;
    // A page without that form gives an empty token, so callers that expect a refusal should first
    // make sure a token was found.
    return std::regex_search(html, match, form) ? match[2].str() : std::string();
}

// Reads the passwords off the printed cards in page order, so index 0 belongs to the first pupil
// listed. Text is taken as it stands in the HTML; a password with escaped characters would not
// come back in its plain form.
std::vector<std::string> Passwords(const std::string& html) {
    std::vector<std::string> found;
    const std::regex password("card-password\">([^<]+)<");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), password); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1]);
    return found;
}

// Holds one server and its pages per test, with helpers that act like a browser. Post takes its
// token from the page, as a teacher would; PostAs makes a valid token for any path, to get past
// the token check and reach the ownership checks.
class TeacherPageTest : public testing::TestWithParam<TestSupport::StoreKind> {
protected:
    void SetUp() override {
        const std::string address = TestSupport::FreshStore(GetParam());
        // A fatal failure here makes gtest skip the test body, so no test runs on a missing store;
        // the message tells why there was none.
        ASSERT_FALSE(address.empty()) << TestSupport::StoreFailure(GetParam());
        GameServerSettings settings;
        // Both functions capture the fixture. The clock reads _now at each call, so assigning _now
        // moves the server's time at once.
        settings.clock = [this] { return _now; };
        // Records the wait and returns immediately, so throttled logins cost the test no time.
        settings.throttleSleep = [this](std::chrono::milliseconds wait) { _waits.push_back(wait); };
        _server = std::make_unique<GameServer>(address, settings);
        _pages = MakePages(false);
        // The order matters: the tests address teacher.a as teacher number 1 and teacher.b as
        // number 2 in PostAs.
        TeacherPages::AddTeacher(*_server, "teacher.a", "김선생", "a-password");
        TeacherPages::AddTeacher(*_server, "teacher.b", "이선생", "b-password");
    }

    // Builds the pages on the existing server, so a second set made in the middle of a test sees
    // the same teachers and store. Only the TLS setting differs between calls.
    std::unique_ptr<TeacherPages> MakePages(bool behindTls) {
        TeacherPageOptions options;
        options.filesFolder = TeacherPages::DefaultFilesFolder();
        options.behindTls = behindTls;
        options.sessionIdleSeconds = kIdleSeconds;
        return std::make_unique<TeacherPages>(*_server, options);
    }

    TeacherResponse Call(const std::string& method, const std::string& path, const std::string& cookie,
                         const std::string& body = {}) {
        // The last two values are the same for every request, so failed logins of different
        // teachers in one test come from one address.
        return _pages->Handle({method, path, cookie, body, "192.0.2.7", "127.0.0.1:8080"});
    }
    TeacherResponse Get(const std::string& path, const std::string& cookie) {
        return Call("GET", path, cookie);
    }
    // Posts `fields` with the token the page at `formPage` gives the form.
    TeacherResponse Post(const std::string& path, const std::string& cookie,
                         std::vector<std::pair<std::string, std::string>> fields,
                         const std::string& formPage) {
        // This fetches the form page first, with the same cookie, which also counts as use of the
        // session. The token is bound to `path`, so `formPage` must contain a form that posts to
        // exactly that path.
        fields.emplace_back("csrf", TokenFor(Get(formPage, cookie).body, path));
        return Call("POST", path, cookie, FormBody(fields));
    }

    // The Cookie header of a fresh login.
    std::string LogIn(const std::string& id, const std::string& password) {
        // The login form is posted with neither cookie nor token, as there is no session yet.
        const TeacherResponse response =
            Call("POST", "/teacher/login", "", FormBody({{"login_id", id}, {"password", password}}));
        // A failed EXPECT lets the function go on; ASSERT cannot be used here because it returns
        // without a value.
        EXPECT_EQ(response.status, 303) << response.body;
        const std::string cookie = Header(response, "Set-Cookie");
        // Cuts off the attributes, as a browser does: "name=value; HttpOnly" is sent back as
        // "name=value".
        return cookie.substr(0, cookie.find(';'));
    }

    std::int64_t AddClass(const std::string& cookie, const std::string& name) {
        const TeacherResponse made =
            Post("/teacher/classes", cookie, {{"name", name}, {"school_year", "2027"}}, "/teacher/classes");
        EXPECT_EQ(made.status, 303) << made.body;
        const std::string location = Header(made, "Location");
        // The new class's id is the last part of the redirect path: "/teacher/classes/7" gives 7.
        // Without a Location the text is empty and std::stoll throws, which also fails the test.
        return std::stoll(location.substr(location.rfind('/') + 1));
    }

    TeacherResponse AddPupils(const std::string& cookie, std::int64_t classId, const std::string& rows) {
        const std::string classPath = "/teacher/classes/" + std::to_string(classId);
        return Post(classPath + "/pupils", cookie, {{"rows", rows}}, classPath);
    }

    // A valid token of `teacherNo`'s newest session for a form posting to `path`, as if the page
    // had offered that form: the ownership checks must hold on their own.
    std::string TokenOf(std::int64_t teacherNo, const std::string& path) {
        // The newest session comes first, and row 0 is the one used. Sessions made while _now
        // stands still can share a created_at, so a test that calls this should log each teacher
        // in only once.
        const SqlResult key = _server->Store().Connections().Take()->Query(
            "SELECT csrf_key FROM teacher_sessions WHERE teacher_no = ?1 ORDER BY created_at DESC",
            {teacherNo});
        return TeacherSecrets::FormToken(key.Text(0, 0), path);
    }
    // `cookie` must belong to the newest session of `teacherNo`, or the token will not fit and the
    // answer is about the token instead of ownership.
    TeacherResponse PostAs(std::int64_t teacherNo, const std::string& path, const std::string& cookie,
                           std::vector<std::pair<std::string, std::string>> fields) {
        fields.emplace_back("csrf", TokenOf(teacherNo, path));
        return Call("POST", path, cookie, FormBody(fields));
    }

    std::int64_t Count(const std::string& sql) {
        // Reads the first column of the first row, so it serves any query for a single integer,
        // such as a class_id, and not just COUNT.
        return _server->Store().Connections().Take()->Query(sql).Int(0, 0);
    }

    // The server's time in seconds. It stands still unless a test changes it.
    std::int64_t _now = 1'800'000'000;
    std::vector<std::chrono::milliseconds> _waits; // every hold of a throttled login
    // Members are destroyed in reverse order: _pages, which refers to the server, goes first, and
    // _now and _waits, which the server's functions use, outlive it.
    std::unique_ptr<GameServer> _server;
    std::unique_ptr<TeacherPages> _pages;
};

TEST_P(TeacherPageTest, AnotherTeachersClassesAndPupilsAnswerNotFoundAndStayUnchanged) {
    const std::string a = LogIn("teacher.a", "a-password");
    const std::string b = LogIn("teacher.b", "b-password");
    const std::int64_t classA = AddClass(a, "4학년 1반");
    const std::int64_t classB = AddClass(b, "5학년 2반");
    ASSERT_EQ(AddPupils(a, classA, "kim01,4\n").status, 200);
    const std::int64_t userNo = _server->FindAccount("kim01")->userNo;
    const std::string classPath = "/teacher/classes/" + std::to_string(classA);
    const std::string pupilPath = classPath + "/pupils/" + std::to_string(userNo);
    // Shows that the path works for its owner, so the 404 answers below come from the other
    // teacher asking and not from a wrong path.
    ASSERT_EQ(Get(pupilPath, a).status, 200);

    // The page for a class id that does not exist is the yardstick: if a foreign class gave any
    // other text, B could find out which ids are in use.
    const std::string missing = Get("/teacher/classes/999999", b).body;
    for (const std::string& path : {classPath, classPath + "/roster.csv", pupilPath}) {
        const TeacherResponse seen = Get(path, b);
        EXPECT_EQ(seen.status, 404) << path;
        EXPECT_EQ(seen.body, missing) << "a foreign class reads like one that does not exist: " << path;
        EXPECT_EQ(seen.body.find("kim01"), std::string::npos);
    }
    // B's own class has a valid token for the form path, and B names A's pupil in it.
    const std::string bClassPath = "/teacher/classes/" + std::to_string(classB);
    const std::string bPupilPath = bClassPath + "/pupils/" + std::to_string(userNo);
    for (const char* action : {"/password", "/lock", "/move", "/remove"}) {
        // One set of fields serves all four actions: "locked" for the lock, "to_class" for the
        // move and "confirm" for the removal. No action can then be refused for a missing field.
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"locked", "1"}, {"to_class", std::to_string(classB)}, {"confirm", "yes"}};
        // Two ways in are tried: A's class with A's pupil, and B's own class with A's pupil. The
        // second would succeed if only the class were checked and not whether the pupil is in it.
        EXPECT_EQ(PostAs(2, pupilPath + action, b, fields).status, 404) << action;
        EXPECT_EQ(PostAs(2, bPupilPath + action, b, fields).status, 404) << action;
    }
    // The row itself is valid, so only the foreign class can stop it; lee02 must not exist
    // afterwards.
    EXPECT_EQ(PostAs(2, classPath + "/pupils", b, {{"rows", "lee02,4"}}).status, 404);
    // A may not move a pupil into B's class either.
    EXPECT_EQ(PostAs(1, pupilPath + "/move", a, {{"to_class", std::to_string(classB)}}).status, 404);

    const std::optional<AccountInfo> pupil = _server->FindAccount("kim01");
    ASSERT_TRUE(pupil);
    EXPECT_FALSE(pupil->isLocked);
    EXPECT_FALSE(_server->FindAccount("lee02"));
    // The pupil is still in A's class, after B's tries and after A's own try to move it to B.
    EXPECT_EQ(Count("SELECT class_id FROM accounts WHERE login_id = 'kim01'"), classA);
    EXPECT_EQ(_server->Login(GameServer::GameNo, "kim01", "x").Code(), -1);
    // B's log may hold the login and the new class only, so a refused action must not be logged as
    // if it had been done.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM audit_log WHERE teacher_no = 2 AND action NOT IN ('login', 'add-class')"),
        0);
}

TEST_P(TeacherPageTest, FormsNeedTheirOwnTokenOfTheSession) {
    const std::string a = LogIn("teacher.a", "a-password");
    // A second session of the same teacher, to show that a token belongs to one session and not to
    // the teacher.
    const std::string again = LogIn("teacher.a", "a-password");
    const std::string classes = Get("/teacher/classes", a).body;
    const std::string token = TokenFor(classes, "/teacher/classes");
    // Also proves the token was found. With an empty one the refusals below would pass without
    // testing anything.
    ASSERT_EQ(token.size(), 64u);
    const std::string logoutToken = TokenFor(classes, "/teacher/logout");
    EXPECT_NE(token, logoutToken);
    const std::string form = "name=x&school_year=2027&csrf=";
    // The refusals go through an empty token, the token of another form and the token of another
    // session. The fields are the same as in the accepted post at the end, so the token alone
    // decides.
    EXPECT_EQ(Call("POST", "/teacher/classes", a, form).status, 403);
    EXPECT_EQ(Call("POST", "/teacher/classes", a, form + logoutToken).status, 403);
    EXPECT_EQ(Call("POST", "/teacher/classes", again, form + token).status, 403) << "another session's token";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM classes"), 0);
    // The refused tries have not used the token up; it still works for its own form and session.
    EXPECT_EQ(Call("POST", "/teacher/classes", a, form + token).status, 303);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM classes"), 1);
}

TEST_P(TeacherPageTest, SessionsAreStrictCookiesKeptAsHashesThatEndWhenIdle) {
    EXPECT_EQ(Call("POST", "/teacher/login", "", FormBody({{"login_id", "teacher.a"}, {"password", "wrong"}}))
                      .body.find("올바르지 않습니다") != std::string::npos,
              true);
    const TeacherResponse login =
        Call("POST", "/teacher/login", "", FormBody({{"login_id", "teacher.a"}, {"password", "a-password"}}));
    const std::string cookie = Header(login, "Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    // These pages run without TLS, and browsers do not send a Secure cookie over plain HTTP, so
    // marking it would break the login.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const std::string token = pair.substr(pair.find('=') + 1);
    // The value in the cookie must not be what the table stores. The next check shows that there
    // is a row, so this zero does not come from an empty table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM teacher_sessions WHERE id_hash = '" + token + "'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM teacher_sessions"), 1);
    // One failed and one successful login, both logged.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE action IN ('login', 'login-failed')"), 2);

    // The limit is 1800 seconds. The first request comes after 1799 and renews the session; the
    // next comes 1801 after that one and is too late. Without the first check, a session that
    // never renews would pass as well.
    _now += kIdleSeconds - 1;
    EXPECT_EQ(Get("/teacher/classes", pair).status, 200); // used: idles from now on
    _now += kIdleSeconds + 1;
    const TeacherResponse expired = Get("/teacher/classes", pair);
    // A page asked for with an ended session, or with none, sends the browser to the login instead
    // of showing an error.
    EXPECT_EQ(expired.status, 303);
    EXPECT_EQ(Header(expired, "Location"), "/teacher/login");
    EXPECT_EQ(Get("/teacher/classes", "").status, 303);

    // The same server and store with new pages behind TLS; now the cookie must carry Secure.
    _pages = MakePages(true);
    const TeacherResponse secure =
        Call("POST", "/teacher/login", "", FormBody({{"login_id", "teacher.b"}, {"password", "b-password"}}));
    EXPECT_NE(Header(secure, "Set-Cookie").find("; Secure"), std::string::npos);
}

TEST_P(TeacherPageTest, TeacherLoginsAreHeldLongerAfterFailuresButNeverLockedOut) {
    auto attempt = [this](const std::string& id, const std::string& password) {
        // Cleared before each login, so the last entry belongs to this attempt. No entry means the
        // login was not held.
        _waits.clear();
        const TeacherResponse response =
            Call("POST", "/teacher/login", "", FormBody({{"login_id", id}, {"password", password}}));
        const std::chrono::milliseconds held = _waits.empty() ? std::chrono::milliseconds(0) : _waits.back();
        return std::make_pair(response.status, held);
    };
    const ThrottleRule rule = ThrottleRule::PerAccount();
    // The loop makes freeFailures + 1 attempts, because an attempt is held for the failures before
    // it, not for its own. If 3 were free, the fourth attempt would follow 3 failures and still
    // pass unheld, and the fifth would be the first to wait.
    for (int i = 0; i <= rule.freeFailures; ++i)
        EXPECT_EQ(attempt("teacher.a", "guess").second.count(), 0) << i;
    std::chrono::milliseconds last{0};
    for (int i = 0; i < 3; ++i) {
        const auto [status, held] = attempt("teacher.a", "guess");
        EXPECT_EQ(status, 200);
        // Starting from 0, this also demands that the first hold is longer than nothing. The
        // growth is strict, so the rule must leave room for three rising waits before maxWait caps
        // them.
        EXPECT_GT(held, last) << "each further failure waits longer";
        EXPECT_LE(held, rule.maxWait);
        last = held;
    }
    // The right password still gets in, after the wait, and then the account starts afresh.
    const auto [status, held] = attempt("teacher.a", "a-password");
    EXPECT_EQ(status, 303);
    // The right password is held as well, since the wait depends on earlier failures and not on
    // what is typed now.
    EXPECT_GT(held.count(), 0);
    // One wrong guess after the success is free again, which shows that the count was cleared.
    EXPECT_EQ(attempt("teacher.a", "guess").second.count(), 0);
    // Another teacher is not slowed by failures on this id (the address allows many more).
    EXPECT_EQ(attempt("teacher.b", "b-password"), std::make_pair(303, std::chrono::milliseconds(0)));
}

TEST_P(TeacherPageTest, AddingPupilsIsAllOrNothingAndTheCardsPasswordsLogIn) {
    const std::string a = LogIn("teacher.a", "a-password");
    const std::int64_t classA = AddClass(a, "4학년 1반");
    // Made directly on the server, outside any class. Login ids are unique across the whole
    // server, so the class list below must still collide with it.
    _server->AddAccount({"taken01", "pw", "", "", 3});

    const TeacherResponse refused = AddPupils(a, classA, "kim01,4\ntaken01,4\nlee02,4\n");
    EXPECT_EQ(refused.status, 422);
    EXPECT_NE(refused.body.find("2번째 줄: 이미 있는 아이디입니다."), std::string::npos) << refused.body;
    EXPECT_NE(refused.body.find("kim01,4\ntaken01,4\nlee02,4"), std::string::npos)
        << "the list stays for fixing";
    EXPECT_FALSE(_server->FindAccount("kim01"));

    const TeacherResponse added = AddPupils(a, classA, "kim01,4\nlee02,5,own-pass\n");
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_NE(added.body.find("<svg"), std::string::npos);
    // The cards follow the order of the list: kim01 gave no password and gets a made-up one at
    // index 0, lee02's own one is at index 1.
    const std::vector<std::string> passwords = Passwords(added.body);
    ASSERT_EQ(passwords.size(), 2u);
    EXPECT_EQ(passwords[1], "own-pass");
    // Logs in through the game server with the text read from the card, so the printed password
    // and the stored one must agree.
    EXPECT_EQ(_server->Login(GameServer::GameNo, "kim01", passwords[0]).Code(), 1);
    EXPECT_EQ(_server->Login(GameServer::GameNo, "lee02", "own-pass").Code(), 1);
    EXPECT_EQ(_server->FindAccount("lee02")->grade, 5);
    // One entry for the whole list, not one per pupil, and none for the refused list.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE action = 'add-pupils'"), 1);
    // Shown once: the roster never holds a password.
    EXPECT_EQ(Get("/teacher/classes/" + std::to_string(classA), a).body.find(passwords[0]),
              std::string::npos);
}

TEST_P(TeacherPageTest, RosterCountsHeartbeatMinutesAndShowsClearedStages) {
    const std::string a = LogIn("teacher.a", "a-password");
    const std::int64_t classA = AddClass(a, "4학년 1반");
    ASSERT_EQ(AddPupils(a, classA, "kim01,4,kim-pass\nlee02,4,lee-pass\n").status, 200);
    const std::int64_t userNo = _server->FindAccount("kim01")->userNo;
    const std::int64_t weekStart = TeacherViews::WeekStart(_now);

    // Last week: one heartbeat. This week: three minutes, one of them with two heartbeats.
    _now = weekStart - 600;
    // Each login gives a uuid that the following calls must pass along, so it is read again after
    // the second login.
    std::string uuid = _server->Login(GameServer::GameNo, "kim01", "kim-pass").body["data"]["uuid"];
    ASSERT_EQ(_server->GameOver(userNo, GameServer::GameNo, uuid).Code(), 1);
    _now = weekStart + 3600;
    uuid = _server->Login(GameServer::GameNo, "kim01", "kim-pass").body["data"]["uuid"];
    // Offsets 0, 60, 61 and 120 fall into minutes 0, 1, 1 and 2: four heartbeats but three
    // minutes. With last week's one, the total is four.
    for (std::int64_t at : {0, 60, 61, 120}) {
        _now = weekStart + 3600 + at;
        ASSERT_EQ(_server->GameOver(userNo, GameServer::GameNo, uuid).Code(), 1);
    }
    ASSERT_EQ(_server->SaveProgress(userNo, GameServer::GameNo, 4, 2, 3, uuid).Code(), 1);
    // Logging in alone is no play time.
    _server->Login(GameServer::GameNo, "lee02", "lee-pass");

    const std::string classPath = "/teacher/classes/" + std::to_string(classA);
    const std::string roster = Get(classPath, a).body;
    // The cells are this week's minutes, all minutes, the number of cleared stages and the last
    // one cleared. The dot does not match line breaks, so they must stand on the same line as the
    // login id.
    const std::regex kimRow("data-login-id=\"kim01\">.*?<td>3분</td><td>4분</td><td>1</td><td "
                            "class=\"last-cleared\">4학년 2-3</td>");
    EXPECT_TRUE(std::regex_search(roster, kimRow)) << roster;
    // lee02 has logged in but sent no heartbeat, so all counts stay at zero.
    const std::regex leeRow("data-login-id=\"lee02\">.*?<td>없음</td><td>0분</td><td>0분</td><td>0</td>");
    EXPECT_TRUE(std::regex_search(roster, leeRow)) << roster;
    EXPECT_NE(roster.find("이번 주 놀이 시간 합계 <strong>3분</strong>"), std::string::npos);

    const std::string csv = Get(classPath + "/roster.csv", a).body;
    // The file begins with a UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding and show Korean text correctly.
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find(",kim01,4,사용 중,"), std::string::npos) << csv;
    // The same numbers as on the page, without units, and the stage as grade, chapter and stage
    // joined by dashes.
    EXPECT_NE(csv.find(",3,4,1,4-2-3\r\n"), std::string::npos) << csv;

    // Removing is asked twice and takes the pupil's records along.
    const std::string pupilPath = classPath + "/pupils/" + std::to_string(userNo);
    // Without "confirm" the answer is a question with status 200, and the pupil is still there
    // afterwards.
    const TeacherResponse asked = Post(pupilPath + "/remove", a, {}, pupilPath);
    EXPECT_EQ(asked.status, 200);
    EXPECT_NE(asked.body.find("정말 지울까요?"), std::string::npos);
    EXPECT_TRUE(_server->FindAccount("kim01"));
    EXPECT_EQ(Post(pupilPath + "/remove", a, {{"confirm", "yes"}}, pupilPath).status, 303);
    EXPECT_FALSE(_server->FindAccount("kim01"));
    // Whole tables can be counted because only kim01 played and saved progress in this test; lee02
    // merely logged in.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM play_quarters") + Count("SELECT COUNT(*) FROM progress"), 0);
    // The log entry outlives the pupil and still names the login id.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE action = 'remove' AND detail LIKE '%pupil=kim01%'"),
              1);
}

TEST_P(TeacherPageTest, PasswordResetLockAndMoveAct) {
    const std::string a = LogIn("teacher.a", "a-password");
    const std::int64_t classA = AddClass(a, "4학년 1반");
    const std::int64_t classA2 = AddClass(a, "4학년 2반");
    ASSERT_EQ(AddPupils(a, classA, "kim01,4,old-pass\n").status, 200);
    const std::int64_t userNo = _server->FindAccount("kim01")->userNo;
    const std::string pupilPath =
        "/teacher/classes/" + std::to_string(classA) + "/pupils/" + std::to_string(userNo);

    const TeacherResponse reset = Post(pupilPath + "/password", a, {}, pupilPath);
    const std::vector<std::string> passwords = Passwords(reset.body);
    // The reset answers with a page holding one card, not a redirect, as the new password is read
    // from this very answer.
    ASSERT_EQ(passwords.size(), 1u);
    // The old password must stop working, not just be joined by a new one; -1 is the answer to a
    // wrong password.
    EXPECT_EQ(_server->Login(GameServer::GameNo, "kim01", "old-pass").Code(), -1);
    EXPECT_EQ(_server->Login(GameServer::GameNo, "kim01", passwords[0]).Code(), 1);

    EXPECT_EQ(Post(pupilPath + "/lock", a, {{"locked", "1"}}, pupilPath).status, 303);
    // The password is right here, so -2 comes from the lock alone and differs from the -1 above.
    EXPECT_EQ(_server->Login(GameServer::GameNo, "kim01", passwords[0]).Code(), -2);
    // The same path locks and unlocks, depending on the value of "locked".
    EXPECT_EQ(Post(pupilPath + "/lock", a, {{"locked", "0"}}, pupilPath).status, 303);
    EXPECT_FALSE(_server->FindAccount("kim01")->isLocked);

    const TeacherResponse moved =
        Post(pupilPath + "/move", a, {{"to_class", std::to_string(classA2)}}, pupilPath);
    EXPECT_EQ(moved.status, 303);
    // The path names the class as well as the pupil, so the old one finds nothing after the move,
    // even for the owner. The redirect leads to a page that works.
    EXPECT_EQ(Get(pupilPath, a).status, 404);
    EXPECT_EQ(Get(Header(moved, "Location"), a).status, 200);
    // One entry each for the reset, the lock, the unlock and the move.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM audit_log WHERE action IN ('reset-password', 'lock', 'unlock', 'move')"),
        4);
}

INSTANTIATE_TEST_SUITE_P(SQLite, TeacherPageTest, testing::Values(TestSupport::StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, TeacherPageTest, testing::Values(TestSupport::StoreKind::Postgres));

} // namespace
} // namespace SorvaneServer
