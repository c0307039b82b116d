// The database under the reference game server, on both stores: migrations that run once, two
// servers starting at once on an empty database, sessions that any process can answer, the
// account commands; and for PostgreSQL a database that is down at start or drops the
// connection in the middle of the work.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tests/tools/sorvane-game-server/StoreKinds.h"
#include "tools/sorvane-game-server/GameServerCommand.h"
#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/GameTexts.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"
#include "tools/sorvane-game-server/store/PostgresConnection.h"
#include "tools/sorvane-game-server/store/SchemaMigrations.h"
#include "tools/sorvane-game-server/store/SqliteConnection.h"

namespace SorvaneServer {
namespace {

using TestSupport::FormBody;
using TestSupport::PostForm;
using TestSupport::StoreKind;

class GameServerDatabaseTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        _address = TestSupport::FreshStore(GetParam(), _folder.File("game.db"));
        ASSERT_FALSE(_address.empty()) << TestSupport::StoreFailure(GetParam());
    }

    std::unique_ptr<SqlConnection> Connect() const {
        if (GetParam() == StoreKind::Sqlite) return std::make_unique<SqliteConnection>(_address);
        return std::make_unique<PostgresConnection>(_address);
    }

    // version -> applied_at, as recorded.
    std::vector<std::pair<std::int64_t, std::int64_t>> Migrations() const {
        const SqlResult rows =
            Connect()->Query("SELECT version, applied_at FROM schema_migrations ORDER BY version");
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (std::size_t row = 0; row < rows.rows.size(); ++row)
            out.emplace_back(rows.Int(row, 0), rows.Int(row, 1));
        return out;
    }

    TestSupport::TempFolder _folder;
    std::string _address;
};

TEST_P(GameServerDatabaseTest, MigrationsRunOnceAndOpeningAgainChangesNothing) {
    std::int64_t userNo = 0;
    {
        GameServerSettings settings;
        settings.clock = [] { return std::int64_t{1'700'000'000}; };
        GameServer first(_address, settings);
        userNo = first.AddAccount({"pupil01", "pupil-pass", "김하늘", "", 4});
    }
    const auto recorded = Migrations();
    const std::vector<int> known = KnownSchemaVersions();
    ASSERT_EQ(recorded.size(), known.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].first, known[i]);
        EXPECT_EQ(recorded[i].second, 1'700'000'000);
    }
    GameServer again(_address);
    EXPECT_EQ(Migrations(), recorded);
    EXPECT_EQ(ApplySchemaMigrations(*Connect(), 1'800'000'000), 0);
    EXPECT_EQ(Migrations(), recorded);
    EXPECT_EQ(again.FindAccount("pupil01")->userNo, userNo);

    // A database of a newer program is not touched.
    Connect()->Query("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, 0)",
                     {std::int64_t{LatestSchemaVersion() + 1}});
    try {
        GameServer newer(_address);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("newer sorvane-game-server"), std::string::npos)
            << error.what();
    }
}

TEST_P(GameServerDatabaseTest, TwoServersStartingAtOnceOnAnEmptyDatabaseBothServe) {
    const std::string logA = _folder.File("a.log");
    const std::string logB = _folder.File("b.log");
    auto start = [this](const std::string& log) {
        return std::make_unique<SorvaneTests::ServeProcess>(
            SORVANE_GAME_SERVER_EXE, std::vector<std::string>{"--db", _address, "--port", "0"}, log);
    };
    auto a = std::async(std::launch::async, start, logA);
    auto b = std::async(std::launch::async, start, logB);
    std::unique_ptr<SorvaneTests::ServeProcess> serverA = a.get();
    std::unique_ptr<SorvaneTests::ServeProcess> serverB = b.get();
    ASSERT_TRUE(serverA->Running()) << SorvaneTests::ReadFile(logA);
    ASSERT_TRUE(serverB->Running()) << SorvaneTests::ReadFile(logB);

    EXPECT_EQ(Migrations().size(), KnownSchemaVersions().size());
    EXPECT_EQ(Connect()->Query("SELECT COUNT(*) FROM accounts WHERE login_id = 'guest'").Int(0, 0), 1);
    // A login on one process is a session on the other: nothing lives in the processes.
    httplib::Client clientA("127.0.0.1", serverA->Port());
    httplib::Client clientB("127.0.0.1", serverB->Port());
    const auto login =
        PostForm(clientA, "/api/game/login",
                 FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "sorvane-guest"}}));
    ASSERT_EQ(login.body.value("code", 0), 1) << login.body.dump();
    const auto info = PostForm(clientB, "/api/game/userInfo",
                               FormBody({{"gameNo", "2"}, {"uuid", login.body["data"].value("uuid", "")}}));
    EXPECT_EQ(info.body.value("code", 0), 1) << info.body.dump();
    EXPECT_EQ(serverA->Stop(), 0);
    EXPECT_EQ(serverB->Stop(), 0);
}

TEST_P(GameServerDatabaseTest, AnyProcessAnswersAnyRequestOfAVisit) {
    GameServer first(_address);
    GameServer second(_address);
    const std::int64_t userNo = first.AddAccount({"pupil01", "pupil-pass", "", "", 4});
    const std::string uuid =
        first.Login(GameServer::GameNo, "pupil01", "pupil-pass").body["data"].value("uuid", "");
    EXPECT_EQ(second.UserInfo(GameServer::GameNo, uuid).Code(), 1);
    EXPECT_EQ(first.GameOver(userNo, GameServer::GameNo, uuid).Code(), 1);
    EXPECT_EQ(second.SaveProgress(userNo, GameServer::GameNo, 4, 2, 3, uuid).Code(), 1)
        << "the live login is shared";
    EXPECT_EQ(first.ListProgress(userNo).size(), 1u);
    EXPECT_EQ(first.FindSession(uuid)->heartbeats, 1);
}

// Many pupils saving at once (on SQLite they share durable commits): every save is answered by
// its own login, a refused one does not spoil the others, and every acknowledged stage is there.
TEST_P(GameServerDatabaseTest, SavesAtOnceAreEachAnsweredByTheirOwnLogin) {
    GameServer server(_address);
    constexpr int kPupils = 12;
    std::vector<std::int64_t> userNos;
    std::vector<std::string> uuids;
    for (int i = 0; i < kPupils; ++i) {
        const std::string id = "pupil" + std::to_string(i);
        userNos.push_back(server.AddAccount({id, "pupil-pass", "", "", 4}));
        uuids.push_back(server.Login(GameServer::GameNo, id, "pupil-pass").body["data"].value("uuid", ""));
    }
    std::vector<std::future<int>> savers;
    for (int i = 0; i < kPupils; ++i)
        savers.push_back(std::async(std::launch::async, [&, i] {
            // The last pupil sends another pupil's login: refused every time.
            const std::string& uuid = uuids[i == kPupils - 1 ? 0 : i];
            int acknowledged = 0;
            for (int stage = 1; stage <= 6; ++stage)
                for (int level = 1; level <= 5; ++level)
                    acknowledged +=
                        server.SaveProgress(userNos[i], GameServer::GameNo, 2, stage, level, uuid).Code() ==
                        1;
            return acknowledged;
        }));
    for (int i = 0; i < kPupils; ++i) {
        EXPECT_EQ(savers[i].get(), i == kPupils - 1 ? 0 : 30) << i;
        EXPECT_EQ(server.ListProgress(userNos[i]).size(), i == kPupils - 1 ? 0u : 30u) << i;
    }
}

// A copy of the sessions table must not let anyone log in: it holds hashes of the uuids.
TEST_P(GameServerDatabaseTest, SessionsAreKeptAsHashesOfTheirUuids) {
    GameServer server(_address);
    server.AddAccount({"pupil01", "pupil-pass", "", "", 4});
    const std::string uuid =
        server.Login(GameServer::GameNo, "pupil01", "pupil-pass").body["data"].value("uuid", "");
    ASSERT_FALSE(uuid.empty());
    const SqlResult rows = Connect()->Query("SELECT uuid_hash FROM sessions");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.Text(0, 0).find(uuid), std::string::npos);
    EXPECT_EQ(rows.Text(0, 0).size(), 64u) << "SHA-256 in hex";
    EXPECT_EQ(server.UserInfo(GameServer::GameNo, uuid).Code(), 1);
    EXPECT_EQ(server.UserInfo(GameServer::GameNo, rows.Text(0, 0)).Code(), -1) << "the hash is no session";
}

TEST_P(GameServerDatabaseTest, AccountCommandsWorkOnTheStore) {
    auto run = [](const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = GameServerCommand(in, out, err).Run(args, nullptr);
        return std::pair{status, out.str() + err.str()};
    };
    // The address may come from a file, so a password in it stays out of the process list.
    const std::string addressFile = _folder.File("db-address");
    std::ofstream(addressFile) << _address << "\n";
    auto added = run({"add-account", "--db-file", addressFile, "--id", "pupil01", "--grade", "3"}, "pw-01\n");
    EXPECT_EQ(added.first, 0) << added.second;
    EXPECT_EQ(added.second, "added account pupil01 as user 1\n");
    EXPECT_EQ(run({"add-account", "--db", _address, "--id", "pupil01"}, "again\n").first, 1);
    EXPECT_EQ(run({"lock-account", "--db", _address, "--id", "pupil01"}).first, 0);
    auto listed = run({"list-progress", "--db", _address, "--id", "pupil01"});
    EXPECT_EQ(listed.first, 0);
    EXPECT_NE(listed.second.find("user 1 pupil01 name= school= grade=3 locked\n"), std::string::npos)
        << listed.second;
    EXPECT_EQ(run({"list-progress", "--db", _address, "--db-file", addressFile, "--id", "pupil01"}).first, 2);
}

INSTANTIATE_TEST_SUITE_P(SQLite, GameServerDatabaseTest, testing::Values(StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, GameServerDatabaseTest, testing::Values(StoreKind::Postgres));

// An address where no PostgreSQL listens: a socket folder that does not exist.
constexpr const char* kNoDatabase =
    "postgresql://postgres@/nothing?host=/nonexistent-sorvane-socket&port=5432";

TEST(GameServerPostgreSQLFaultTest, ADatabaseDownAtStartFailsWithAClearMessage) {
    EXPECT_THROW(GameServer server(kNoDatabase), StoreUnavailable);
    TestSupport::TempFolder folder;
    const std::string log = folder.File("serve.log");
    SorvaneTests::ServeProcess serve(SORVANE_GAME_SERVER_EXE, {"--db", kNoDatabase, "--port", "0"}, log);
    EXPECT_FALSE(serve.Running());
    EXPECT_EQ(serve.Stop(), 1);
    const std::string written = SorvaneTests::ReadFile(log);
    EXPECT_NE(written.find("sorvane-game-server: cannot connect to the PostgreSQL database: "),
              std::string::npos)
        << written;
}

// The database ends every connection (a restart, an operator): the pool finds its connections
// dead before it uses them, so no request fails for it, now or later.
TEST(GameServerPostgreSQLFaultTest, ConnectionsEndedByTheDatabaseAreDroppedWithoutFailingARequest) {
    auto& postgres = SorvaneTests::PostgresTestServer::Shared();
    const std::string address = postgres.FreshDatabase();
    ASSERT_FALSE(address.empty()) << postgres.Failure();
    const std::string database =
        address.substr(address.find("@/") + 2, address.find('?') - address.find("@/") - 2);

    GameStoreOptions storeOptions;
    storeOptions.maxConnections = 4;
    GameServer store(address, {}, storeOptions);
    store.EnsureGuestAccount("guest", "guest-pass");
    GameRequestHandler handler(store);
    GameHttpOptions options;
    options.port = 0;
    GameHttpServer http(&handler, options);
    const int port = http.Start();
    httplib::Client client("127.0.0.1", port);
    const auto login = PostForm(client, "/api/game/login",
                                FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "guest-pass"}}));
    const std::string uuid = login.body["data"].value("uuid", "");
    ASSERT_FALSE(uuid.empty()) << login.body.dump();
    const std::string info = FormBody({{"gameNo", "2"}, {"uuid", uuid}});
    // Several requests at once, so the pool holds more than one connection.
    std::vector<std::future<int>> together;
    for (int i = 0; i < 8; ++i)
        together.push_back(std::async(std::launch::async, [&] {
            httplib::Client own("127.0.0.1", port);
            return PostForm(own, "/api/game/userInfo", info).status;
        }));
    for (auto& status : together)
        EXPECT_EQ(status.get(), 200);

    ASSERT_TRUE(postgres.DropConnections(database)) << postgres.Failure();
    for (int i = 0; i < 10; ++i) {
        const auto answer = PostForm(client, "/api/game/userInfo", info);
        EXPECT_EQ(answer.status, 200) << i;
        EXPECT_EQ(answer.body.value("code", 0), 1) << i << " " << answer.body.dump();
    }
}

// A restart of a couple of seconds: a request that arrives while the database is down waits
// for it to come back instead of failing at once, and its save is kept.
TEST(GameServerPostgreSQLFaultTest, ARequestDuringAShortRestartWaitsForTheDatabase) {
    auto& postgres = SorvaneTests::PostgresTestServer::Shared();
    const std::string address = postgres.FreshDatabase();
    ASSERT_FALSE(address.empty()) << postgres.Failure();
    // Longer than the server's few seconds, so a slow start of the database on a busy machine
    // does not decide the test.
    GameStoreOptions storeOptions;
    storeOptions.reconnectHold = std::chrono::seconds(30);
    GameServer store(address, {}, storeOptions);
    const std::int64_t userNo = store.AddAccount({"pupil01", "pupil-pass", "", "", 4});
    GameRequestHandler handler(store);
    GameHttpOptions options;
    options.port = 0;
    GameHttpServer http(&handler, options);
    httplib::Client client("127.0.0.1", http.Start());
    client.set_read_timeout(30, 0);
    const auto login =
        PostForm(client, "/api/game/login",
                 FormBody({{"gameNo", "2"}, {"loginId", "pupil01"}, {"loginPw", "pupil-pass"}}));
    const std::string uuid = login.body["data"].value("uuid", "");
    ASSERT_FALSE(uuid.empty()) << login.body.dump();

    ASSERT_TRUE(postgres.StopServer()) << postgres.Failure();
    std::future<bool> restarted = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return postgres.StartServer();
    });
    const auto saved = PostForm(client, "/api/game/prog/save",
                                FormBody({{"userNo", std::to_string(userNo)},
                                          {"gameNo", "2"},
                                          {"grade", "3"},
                                          {"stageNum", "1"},
                                          {"level", "2"},
                                          {"uuid", uuid}}));
    ASSERT_TRUE(restarted.get()) << postgres.Failure();
    EXPECT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(saved.body.value("code", 0), 1) << saved.body.dump();
    EXPECT_EQ(store.ListProgress(userNo).size(), 1u);
}

} // namespace
} // namespace SorvaneServer
