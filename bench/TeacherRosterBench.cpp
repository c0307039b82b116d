// The teacher's page's heaviest page: the roster of a class of 30 pupils after a term of play,
// on SQLite in a file, rendered through TeacherPages::Handle as a request would be (session
// check, the roster's three queries, the template). A term: 16 weeks of 5 school days with an
// hour of play a day (4,800 heartbeat minutes a pupil in 320 quarter hours) and 60 cleared
// stages a pupil, beside a second class of the same teacher of the same size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "tools/sorvane-game-server/game/GameSecrets.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/store/SqlConnectionPool.h"
#include "tools/sorvane-game-server/teacher/TeacherPages.h"
#include "tools/sorvane-game-server/teacher/TeacherStore.h"
#include "tools/sorvane-game-server/teacher/TeacherViews.h"

namespace {

using namespace SorvaneServer;

constexpr int kPupils = 30;
constexpr int kWeeks = 16, kDays = 5, kMinutesADay = 60, kStages = 60;

struct TermFixture {
    std::filesystem::path folder;
    std::int64_t now = 0;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<TeacherPages> pages;
    std::string cookie;
    std::string classPath;

    TermFixture() {
        folder =
            std::filesystem::temp_directory_path() / ("sorvane-roster-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        now = TeacherViews::WeekStart(1'800'000'000) + 3 * 86400 + 12 * 3600; // a Thursday noon
        GameServerSettings settings;
        settings.clock = [this] { return now; };
        server = std::make_unique<GameServer>((folder / "term.db").string(), settings);
        TeacherPageOptions options;
        options.filesFolder = TeacherPages::DefaultFilesFolder();
        pages = std::make_unique<TeacherPages>(*server, options);
        const std::int64_t teacherNo =
            TeacherPages::AddTeacher(*server, "bench.teacher", "선생님", "bench-password");

        TeacherStore store(server->Store().Connections());
        const std::string hash = GameSecrets::HashPassword("pupil-password");
        std::int64_t firstClass = 0;
        for (int klass = 0; klass < 2; ++klass) {
            const std::int64_t classId = store.AddClass(klass ? "4학년 2반" : "4학년 1반", 2027,
                                                        {teacherNo, "add-class", "", ""}, now);
            if (!firstClass) firstClass = classId;
            std::vector<NewPupil> pupils;
            for (int i = 0; i < kPupils; ++i)
                pupils.push_back({"c" + std::to_string(klass) + "p" + std::to_string(i), 4, hash});
            store.AddPupils(teacherNo, classId, pupils, {teacherNo, "add-pupils", "", ""}, now);
        }
        // The heartbeat minutes and cleared stages, written directly (the game's path writes the same
        // rows). The store has one SQLite connection: it is given back before the login below.
        {
            auto connection = server->Store().Connections().Take();
            SqlTransaction transaction(*connection, false);
            const SqlResult users =
                connection->Query("SELECT user_no FROM accounts WHERE class_id IS NOT NULL");
            const std::int64_t termStart = TeacherViews::WeekStart(now) - (kWeeks - 1) * 7 * 86400;
            for (std::size_t row = 0; row < users.rows.size(); ++row) {
                const std::int64_t userNo = users.Int(row, 0);
                for (int week = 0; week < kWeeks; ++week)
                    for (int day = 0; day < kDays; ++day)
                        for (int quarter = 0; quarter < kMinutesADay / 15; ++quarter) {
                            const std::int64_t at =
                                termStart + week * 7 * 86400 + day * 86400 + 10 * 3600 + quarter * 900;
                            connection->Query("INSERT INTO play_quarters (user_no, quarter, minutes, "
                                              "last_minute) VALUES (?1, ?2, 15, ?3)",
                                              {userNo, at / 900, at / 60 + 14});
                        }
                for (int stage = 0; stage < kStages; ++stage)
                    connection->Query("INSERT INTO progress (user_no, grade, stage_num, level, cleared_at) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5)",
                                      {userNo, std::int64_t{1 + stage / 30},
                                       std::int64_t{1 + (stage / 5) % 6}, std::int64_t{1 + stage % 5},
                                       termStart + stage * 3600});
            }
            transaction.Commit();
            connection->Execute("ANALYZE");
        }

        const TeacherResponse login =
            pages->Handle({"POST", "/teacher/login", "", "login_id=bench.teacher&password=bench-password",
                           "127.0.0.1", "127.0.0.1"});
        for (const auto& [name, value] : login.headers)
            if (name == "Set-Cookie") cookie = value.substr(0, value.find(';'));
        classPath = "/teacher/classes/" + std::to_string(firstClass);
    }
    ~TermFixture() {
        pages.reset();
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_TeacherRoster_ClassOf30AfterATerm(benchmark::State& state) {
    TermFixture term;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TeacherResponse page =
            term.pages->Handle({"GET", term.classPath, term.cookie, "", "127.0.0.1", "127.0.0.1"});
        if (page.status != 200) {
            state.SkipWithError("the roster did not render");
            break;
        }
        bytes = page.body.size();
        benchmark::DoNotOptimize(page.body.data());
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TeacherRoster_ClassOf30AfterATerm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
