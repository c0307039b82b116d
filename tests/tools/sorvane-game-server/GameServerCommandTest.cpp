// The sorvane-game-server command line: add-account, add-teacher, lock-account and list-progress run
// in-process on a database file; serve runs as the real program on a free port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tools/sorvane-game-server/GameServerCommand.h"
#include "tools/sorvane-game-server/game/GameSecrets.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/store/SqlConnectionPool.h"

// Checks the commands in two ways. Most tests call RunCommand, which gives GameServerCommand its
// arguments and string streams inside this process and returns the exit status with both outputs;
// where the stored result matters, they then open a GameServer on the same database file. The last
// two tests start the built program through ServeProcess and talk to it over HTTP, since a serving
// program runs until it is signalled. The commands of one test share the database file in the
// fixture's folder and build on each other, so their order matters; nothing passes from one test
// to the next.
extern char** environ;

namespace SorvaneServer {
namespace {

using TestSupport::FormBody;
using TestSupport::PostForm;

// What one in-process run left behind. The status starts at -1, which is none of the statuses
// expected here (0, 1 and 2), so a result that was never filled in cannot pass a check.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Standard input is the text of `input`; the empty default is an immediate end of input, so a
// command that asks for a password gets none instead of waiting at a terminal.
CommandResult RunCommand(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    GameServerCommand command(in, out, err);
    CommandResult result;
    // The callback stands where a server would start. FAIL returns from the lambda alone, so the
    // run goes on and its status and outputs are still collected after the failure is recorded.
    result.status = command.Run(args, [] { FAIL() << "serve must not start in this test"; });
    result.out = out.str();
    result.err = err.str();
    return result;
}

class GameServerCommandTest : public testing::Test {
protected:
    TestSupport::TempFolder _folder;
    // Built from _folder, so it has to stay declared after it: members are initialised in
    // declaration order.
    const std::string _db = _folder.File("game.db");
};

TEST_F(GameServerCommandTest, AddAccountTakesThePasswordFromStandardInputOrTheLine) {
    // The first input line ends in CRLF and a second line follows. The login below succeeds with
    // the bare password, so both the carriage return and the second line must have been left out.
    CommandResult piped =
        RunCommand({"add-account", "--db", _db, "--id", "pupil01", "--name", "김하늘", "--grade", "4"},
                   "from-stdin-секрет\r\nsecond line is not read\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "added account pupil01 as user 1\n");
    // A lone dash as the password value means standard input: the login below uses "dash", not
    // "-".
    CommandResult dash =
        RunCommand({"add-account", "--db", _db, "--id", "pupil02", "--password", "-"}, "dash\n");
    EXPECT_EQ(dash.status, 0) << dash.err;
    // The same options in their joined form, with the value behind an equals sign.
    CommandResult inline_ =
        RunCommand({"add-account", "--db=" + _db, "--id=pupil03", "--password=on-the-line"});
    EXPECT_EQ(inline_.status, 0) << inline_.err;

    // Opens the file once the commands are done, so the checks below see what was stored and not
    // just what was printed. Login code 1 means success.
    GameServer store(_db);
    EXPECT_EQ(store.Login(GameServer::GameNo, "pupil01", "from-stdin-секрет").Code(), 1);
    EXPECT_EQ(store.Login(GameServer::GameNo, "pupil02", "dash").Code(), 1);
    EXPECT_EQ(store.Login(GameServer::GameNo, "pupil03", "on-the-line").Code(), 1);
    EXPECT_EQ(store.FindAccount("pupil01")->name, "김하늘");
    EXPECT_EQ(store.FindAccount("pupil01")->grade, 4);
}

TEST_F(GameServerCommandTest, AddTeacherTakesThePasswordFromStandardInputAndRefusesATakenId) {
    CommandResult added =
        RunCommand({"add-teacher", "--db", _db, "--id", "kim.teacher", "--name", "김민지"}, "교실-비밀\r\n");
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "added teacher kim.teacher as teacher 1\n");
    // The ID alone decides this refusal: the name is left out and the password differs from the
    // first call's.
    CommandResult again = RunCommand({"add-teacher", "--db", _db, "--id", "kim.teacher"}, "other\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    // Two more refusals with status 1: an ID with a space in it, and an empty standard input that
    // yields no password.
    EXPECT_EQ(RunCommand({"add-teacher", "--db", _db, "--id", "lee teacher"}, "pw\n").status, 1);
    EXPECT_EQ(RunCommand({"add-teacher", "--db", _db, "--id", "lee"}, "").status, 1);

    // The password works on the teacher's page, and a teacher is no pupil of the game.
    GameServer store(_db);
    // The connection taken here is not kept beyond this statement; the checks below read from the
    // result alone.
    const SqlResult hash = store.Store().Connections().Take()->Query(
        "SELECT password_hash FROM teachers WHERE login_id = 'kim.teacher'");
    // Searching backwards from position 0 can match at the very start only, so this is a "starts
    // with" test. The prefix shows that an Argon2id hash is stored, not the password.
    EXPECT_EQ(hash.Text(0, 0).rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(GameSecrets::VerifyPassword(hash.Text(0, 0), "교실-비밀"));
    // The right password still gives -1, because the teacher's ID is not among the pupils'
    // accounts.
    EXPECT_EQ(store.Login(GameServer::GameNo, "kim.teacher", "교실-비밀").Code(), -1);
}

TEST_F(GameServerCommandTest, BadCommandLinesFailWithAReason) {
    // Has to come before the table: the cases "taken id" and "guest id of a pupil" need an account
    // that already exists.
    ASSERT_EQ(RunCommand({"add-account", "--db", _db, "--id", "taken", "--password", "pw"}).status, 0);
    // `message` is a fragment to be found in the error output, not the whole text.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string message;
    };
    // Status 2 marks a command line that is wrong in itself, status 1 one that reads well but
    // cannot be carried out: port 70000 gives 2, a taken ID gives 1. Cases that supply "pw" rule
    // out a missing password as the reason for their failure.
    const std::vector<Case> cases = {
        {"no command", {}, "", 2, "no command given"},
        {"unknown command", {"delete-everything"}, "", 2, "unknown command"},
        {"missing id", {"add-account", "--db", _db, "--password", "pw"}, "", 2, "--id is required"},
        {"missing db", {"list-progress", "--id", "taken"}, "", 2, "--db is required"},
        {"unknown option",
         {"add-account", "--db", _db, "--id", "x", "--admin"},
         "",
         2,
         "unknown option --admin"},
        {"option twice",
         {"add-account", "--db", _db, "--id", "x", "--id", "y"},
         "pw\n",
         2,
         "--id is given twice"},
        {"value missing at the end", {"add-account", "--db", _db, "--id"}, "", 2, "--id needs a value"},
        {"grade out of range",
         {"add-account", "--db", _db, "--id", "x", "--grade", "9"},
         "pw\n",
         2,
         "--grade must be a whole number from 1 to 6"},
        {"no password anywhere", {"add-account", "--db", _db, "--id", "x"}, "", 1, "no password given"},
        {"taken id", {"add-account", "--db", _db, "--id", "taken"}, "pw\n", 1, "already exists"},
        {"unknown account",
         {"list-progress", "--db", _db, "--id", "nobody"},
         "",
         1,
         "no account with this ID"},
        {"closed period half given", {"serve", "--db", _db, "--closed-from", "22:00"}, "", 2, "go together"},
        {"one-digit hour",
         {"serve", "--db", _db, "--closed-from", "9:00", "--closed-until", "10:00"},
         "",
         2,
         "HH:MM"},
        {"empty closed period",
         {"serve", "--db", _db, "--closed-from", "10:00", "--closed-until", "10:00"},
         "",
         2,
         "same minute"},
        {"port out of range", {"serve", "--db", _db, "--port", "70000"}, "", 2, "--port must be"},
        {"guest id of a pupil",
         {"serve", "--db", _db, "--port", "0", "--guest-id", "taken"},
         "",
         1,
         "belongs to a pupil"},
        {"every address without --allow-remote",
         {"serve", "--db", _db, "--host", "0.0.0.0"},
         "",
         2,
         "give --allow-remote as well, behind a TLS proxy"},
        {"a LAN address without --allow-remote",
         {"serve", "--db", _db, "--host", "192.168.0.10"},
         "",
         2,
         "--allow-remote"},
        {"server name with a port",
         {"serve", "--db", _db, "--server-name", "play.example:443"},
         "",
         2,
         "--server-name takes host names"},
        {"server name with a scheme",
         {"serve", "--db", _db, "--server-name", "a.example,https://b"},
         "",
         2,
         "--server-name takes host names"},
        {"address given twice",
         {"list-progress", "--db", _db, "--db-file", _db, "--id", "x"},
         "",
         2,
         "--db and --db-file go alone"},
        {"address file missing",
         {"list-progress", "--db-file", _folder.File("none"), "--id", "x"},
         "",
         1,
         "cannot read the database address"},
        {"database in a missing folder",
         {"list-progress", "--db", _folder.File("no/such/dir.db"), "--id", "x"},
         "",
         1,
         "cannot open database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult result = RunCommand(c.args, c.input);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Reasons go to the error output alone; a failed command leaves standard output empty.
        EXPECT_EQ(result.out, "");
    }
    // Several refused add-account lines name the ID "x"; none of them may have left an account
    // behind.
    EXPECT_FALSE(GameServer(_db).FindAccount("x"));
}

TEST_F(GameServerCommandTest, ListProgressShowsTheAccountAndItsStagesVerbatim) {
    // Pasted into SQL text, the quote in this name would end the literal and the rest would run as
    // a statement. The listing below needs both the name unchanged and the progress table still
    // there.
    const std::string name = "Robert'); DROP TABLE progress; --";
    ASSERT_EQ(RunCommand({"add-account", "--db", _db, "--id", "pupil01", "--name", name, "--school",
                          "새솔'초", "--grade", "3"},
                         "pw\n")
                  .status,
              0);
    {
        // The block closes this store before list-progress opens the same file.
        GameServer store(_db);
        const std::int64_t userNo = store.FindAccount("pupil01")->userNo;
        const GameReply login = store.Login(GameServer::GameNo, "pupil01", "pw");
        ASSERT_EQ(login.Code(), 1);
        const std::string uuid = login.body["data"].value("uuid", "");
        // The three numbers are grade, stage and level: 3, 1, 5 comes back below as the row "3, 1,
        // 5". The second save is the later one, hence "last grade=3 stage=2".
        store.SaveProgress(userNo, GameServer::GameNo, 3, 1, 5, uuid);
        store.SaveProgress(userNo, GameServer::GameNo, 3, 2, 1, uuid);
    }
    CommandResult listed = RunCommand({"list-progress", "--db", _db, "--id", "pupil01"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The clear times vary from run to run, so they are matched by shape only. The match covers
    // the whole output: an additional line, or the rows in another order, fails.
    const std::regex expected(
        "user 1 pupil01 name=Robert'\\); DROP TABLE progress; -- school=새솔'초 grade=3\n"
        "last grade=3 stage=2\n"
        "cleared_at\tgrade\tstageNum\tlevel\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t3\t1\t5\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t3\t2\t1\n");
    EXPECT_TRUE(std::regex_match(listed.out, expected)) << listed.out;
}

TEST_F(GameServerCommandTest, LockedAccountsAnswerMinusTwoUntilUnlocked) {
    ASSERT_EQ(RunCommand({"add-account", "--db", _db, "--id", "pupil01"}, "pw\n").status, 0);
    EXPECT_EQ(RunCommand({"lock-account", "--db", _db, "--id", "pupil01"}).out, "locked account pupil01\n");
    // The password is right, so -2 comes from the lock alone. Each check opens the file afresh and
    // sees what the command before it stored.
    EXPECT_EQ(GameServer(_db).Login(GameServer::GameNo, "pupil01", "pw").Code(), -2);
    EXPECT_EQ(RunCommand({"lock-account", "--db", _db, "--id", "pupil01", "--unlock"}).status, 0);
    EXPECT_EQ(GameServer(_db).Login(GameServer::GameNo, "pupil01", "pw").Code(), 1);
    EXPECT_EQ(RunCommand({"lock-account", "--db", _db, "--id", "nobody"}).status, 1);
}

// The real program, serving until it is sent SIGTERM; its request log goes to a file.
class ServeProcess : public SorvaneTests::ServeProcess {
public:
    // Hides the base class of the same name and only fixes the program to run, so the tests pass
    // just the options and the log file.
    ServeProcess(const std::vector<std::string>& options, const std::string& logFile)
        : SorvaneTests::ServeProcess(SORVANE_GAME_SERVER_EXE, options, logFile) {}
};

using SorvaneTests::ReadFile;

TEST_F(GameServerCommandTest, ServeListensOnAFreePortAndStopsOnSigterm) {
    ASSERT_EQ(RunCommand({"add-account", "--db", _db, "--id", "pupil01"}, "pupil-secret\n").status, 0);
    const std::string log = _folder.File("serve.log");
    // Port 0 lets the system pick a free port; the base class reads the chosen one from the
    // program's first output line.
    ServeProcess serve({"--db", _db, "--port", "0", "--closed-from", "12:00", "--closed-until", "13:00",
                        "--guest-password", "guest-secret"},
                       log);
    const int port = serve.Port();
    // Port stays 0 when the program did not start listening, so the test ends here and shows the
    // first line and the log as the reason.
    ASSERT_GT(port, 0) << serve.FirstLine() << "\n" << ReadFile(log);

    httplib::Client client("127.0.0.1", port);
    for (const auto& [id, password] :
         {std::pair{"pupil01", "pupil-secret"}, std::pair{"guest", "guest-secret"}}) {
        auto login = PostForm(client, "/api/game/login",
                              FormBody({{"gameNo", "2"}, {"loginId", id}, {"loginPw", password}}));
        ASSERT_EQ(login.body.value("code", 0), 1) << id << ": " << login.body.dump();
        auto info = PostForm(client, "/api/game/userInfo",
                             FormBody({{"gameNo", "2"}, {"uuid", login.body["data"].value("uuid", "")}}));
        // `id` is a plain character pointer here, so it is made a string first; comparing it
        // directly would compare addresses, not text.
        EXPECT_EQ(info.body["data"]["isGuest"], std::string(id) == "guest");
        EXPECT_EQ(info.body["startTime"], "12:00");
        EXPECT_EQ(info.body["endTime"], "13:00");
    }
    // Status 0 means the program ended by itself on SIGTERM; being killed by the signal would give
    // -1. The log is read after this, when nothing more can be written to it.
    EXPECT_EQ(serve.Stop(), 0);

    const std::string written = ReadFile(log);
    EXPECT_NE(written.find("POST /api/game/login code=1 userNo=1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("guest account: guest\n"), std::string::npos) << written;
    // Both passwords contain "secret", so this one search covers them both.
    EXPECT_EQ(written.find("secret"), std::string::npos) << written;
    // The guest account was made in the file and survives the run.
    EXPECT_TRUE(GameServer(_db).FindAccount("guest")->isGuest);
}

TEST_F(GameServerCommandTest, ServeInFailAllModeCountsWhatItRefused) {
    const std::string log = _folder.File("serve.log");
    // No database is named: this mode starts without one.
    ServeProcess serve({"--port", "0", "--fail-all"}, log);
    const int port = serve.Port();
    ASSERT_GT(port, 0) << serve.FirstLine() << "\n" << ReadFile(log);
    httplib::Client client("127.0.0.1", port);
    for (int attempt = 0; attempt < 61; ++attempt)
        ASSERT_EQ(PostForm(client, "/api/game/over", "userNo=1&gameNo=2&uuid=x").status, 500);
    // The counter is still answered while the game's requests fail, and it does not count its own
    // request: 61 posts read back as 61. A reply without a count would read as 0 and fail.
    EXPECT_EQ(TestSupport::Get(client, "/api/debug/request-count").body.value("count", 0), 61);
    EXPECT_EQ(serve.Stop(), 0);
}

} // namespace
} // namespace SorvaneServer
