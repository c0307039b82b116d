/*
 * Turns a command line into one run of the program: it serves the game over HTTP, or does a single
 * administration job on the database and ends. Run picks the command by its first argument, and
 * Options checks the rest against the names that command accepts. The helpers above Run turn
 * option texts into settings and throw when they make no sense. Everything is reported by
 * exception and becomes an exit status at the end of Run: 0 for success, 2 for a mistake in the
 * command line, 1 for any other failure. Results go to out_, log lines and errors to _err.
 */
#include "tools/sorvane-game-server/GameServerCommand.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>

#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/TextRules.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"
#include "tools/sorvane-game-server/http/RequestOriginGuard.h"
#include "tools/sorvane-game-server/teacher/TeacherPages.h"

namespace SorvaneServer {

namespace {

// Printed by the help command and after every UsageError. The defaults and option names are typed
// in by hand, so they have to follow changes in Run.
constexpr const char* kUsage =
    "usage:\n"
    "  sorvane-game-server serve [--db PATH|postgresql://...] [--db-file FILE] [--db-connections 16]\n"
    "      [--host 127.0.0.1] [--port 8080]\n"
    "      [--closed-from HH:MM --closed-until HH:MM] [--guest-id ID] [--guest-password PW]\n"
    "      [--session-idle-minutes N] [--fail-all] [--web-root DIR]\n"
    "      [--allow-remote] [--server-name NAME[,NAME...]] [--max-client-connections 64] [--workers N]\n"
    "      [--behind-tls] [--teacher-idle-minutes 30] [--game-address URL] [--teacher-files DIR]\n"
    "  (every command takes --db PATH|postgresql://... or --db-file FILE)\n"
    "  sorvane-game-server add-account --db PATH --id ID [--password PW] [--name NAME] [--school S] [--grade "
    "N]\n"
    "  sorvane-game-server add-teacher --db PATH --id ID [--password PW] [--name NAME]\n"
    "  sorvane-game-server lock-account --db PATH --id ID [--unlock]\n"
    "  sorvane-game-server list-progress --db PATH --id ID\n"
    "Without --password (or with --password -) the password is read from the first line of standard input.\n";

// A mistake in the command line: the message and the usage go to the error stream, status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds the options of one command by name, dashes included. Each command passes its own two sets:
// names that take a value and names that stand alone.
class Options {
public:
    // Accepts "--port 8080" and "--port=8080" alike. Anything unknown, repeated or without its
    // dashes is refused, so a typing mistake cannot be silently ignored.
    Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
            const std::set<std::string>& flags) {
        // Starts at 1 because args[0] is the command itself.
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::string name = args[i];
            std::optional<std::string> value;
            if (name.rfind("--", 0) != 0) throw UsageError("unexpected argument \"" + name + "\"");
            // Splits at the first equals sign only, so "--db=a=b" gives the name "--db" and the
            // value "a=b".
            if (const auto equals = name.find('='); equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
            }
            if (flags.contains(name)) {
                if (value) throw UsageError(name + " takes no value");
                // A flag is stored with an empty value, so that Has finds it.
                value = "";
            } else if (valued.contains(name)) {
                if (!value) {
                    // Steps on to the next argument and uses it up. It is taken as it stands, even
                    // if it begins with dashes.
                    if (++i >= args.size()) throw UsageError(name + " needs a value");
                    value = args[i];
                }
            } else {
                throw UsageError("unknown option " + name);
            }
            // emplace does not overwrite, so a false result means that the name was there already.
            if (!_values.emplace(name, *value).second) throw UsageError(name + " is given twice");
        }
    }

    std::optional<std::string> Get(const std::string& name) const {
        auto found = _values.find(name);
        if (found == _values.end()) return std::nullopt;
        return found->second;
    }
    // An option given with an empty value, as in "--id=", counts as missing here, whereas Get
    // returns the empty text.
    std::string Require(const std::string& name) const {
        auto value = Get(name);
        if (!value || value->empty()) throw UsageError(name + " is required");
        return *value;
    }
    bool Has(const std::string& name) const { return _values.contains(name); }

    // Returns the fallback as it is, without testing it against the range, so a caller can use a
    // value outside the range to mean "not given".
    int Number(const std::string& name, int fallback, int low, int high) const {
        auto text = Get(name);
        if (!text) return fallback;
        int value = 0;
        const char* end = text->data() + text->size();
        auto [stop, error] = std::from_chars(text->data(), end, value);
        // The whole text has to be a number: "80x" stops before the end, "+80" and " 80" do not
        // parse, and a number too large for int gives an error.
        if (text->empty() || error != std::errc() || stop != end || value < low || value > high)
            throw UsageError(name + " must be a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high));
        return value;
    }

private:
    std::map<std::string, std::string> _values;
};

// Formats in the time zone of the machine. localtime_r writes into the caller's own struct, so
// threads that log at once do not share a buffer.
std::string LocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Gives nullopt when neither time is set and refuses half a period. The start may be later than
// the end, so 22:00 to 06:00 is accepted; only equal times are refused.
std::optional<ClosedPeriod> ReadClosedPeriod(const Options& options) {
    const auto from = options.Get("--closed-from");
    const auto until = options.Get("--closed-until");
    if (!from && !until) return std::nullopt;
    if (!from || !until) throw UsageError("--closed-from and --closed-until go together");
    const auto start = ClockTime::Parse(*from);
    const auto end = ClockTime::Parse(*until);
    if (!start || !end) throw UsageError("closed period times are written HH:MM, 00:00 to 23:59");
    if (*start == *end) throw UsageError("the closed period starts and ends at the same minute");
    return ClosedPeriod{*start, *end};
}

// --db PATH or ADDRESS, or --db-file FILE whose first line is the address (so a PostgreSQL
// password need not appear in the command line, which every user of the machine can read).
std::string DatabaseAddress(const Options& options, const char* fallback = nullptr) {
    // An empty --db falls through to the fallback. Only serve passes one; the other commands must
    // name their database.
    const auto direct = options.Get("--db");
    const auto file = options.Get("--db-file");
    if (direct && file) throw UsageError("--db and --db-file go alone");
    if (file) {
        std::ifstream in(*file);
        std::string line;
        // An unreadable file is a failure at run time with status 1, not a usage mistake with
        // status 2.
        if (!in || !std::getline(in, line))
            throw std::runtime_error("cannot read the database address from " + *file);
        // Removes a Windows line ending and trailing blanks, which would otherwise become part of
        // the address.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) throw std::runtime_error("the first line of " + *file + " is empty");
        return line;
    }
    if (direct && !direct->empty()) return *direct;
    if (fallback) return fallback;
    throw UsageError("--db is required (or --db-file)");
}

// For the log: which store, never a password.
std::string StoreDescription(const std::string& address) {
    if (!IsPostgresAddress(address)) return "SQLite " + TextRules::ForLog(address);
    return "PostgreSQL";
}

// "--server-name a.example,b.example": the names the Host header may carry besides loopback.
std::vector<std::string> ReadServerNames(const Options& options) {
    std::vector<std::string> names;
    const std::string list = options.Get("--server-name").value_or("");
    std::size_t start = 0;
    // The test is <= so that a trailing comma is noticed. For "a.example,b.example" the names are
    // cut at 0 to 9 and 10 to 19, then start is 20 and the loop ends. For "a," start becomes 2,
    // equal to the length, and the empty name is refused.
    while (start <= list.size() && !list.empty()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        // A colon normally means that a port or scheme was given. A name wholly in brackets, such
        // as "[::1]", is let through because an IPv6 address needs its colons, while "[::1]:80" is
        // still refused.
        if (name.empty() || name.find_first_of(" /:@") != std::string::npos)
            if (!(name.size() > 2 && name.front() == '[' && name.back() == ']'))
                throw UsageError(
                    "--server-name takes host names without scheme or port, separated by commas");
        names.push_back(name);
        start = comma + 1;
    }
    return names;
}

} // namespace

// Expects the command in args[0], not the program's name. Only serve uses waitForStop; the other
// commands do their work and return.
int GameServerCommand::Run(const std::vector<std::string>& args, const std::function<void()>& waitForStop) {
    try {
        if (args.empty()) throw UsageError("no command given");
        const std::string& command = args[0];

        if (command == "serve") {
            const Options options(args,
                                  {"--db", "--db-file", "--db-connections", "--host", "--port",
                                   "--closed-from", "--closed-until", "--guest-id", "--guest-password",
                                   "--session-idle-minutes", "--server-name", "--max-client-connections",
                                   "--web-root", "--workers", "--teacher-idle-minutes", "--game-address",
                                   "--teacher-files"},
                                  {"--fail-all", "--allow-remote", "--behind-tls"});
            GameServerSettings settings;
            // Options are read before the database is opened or the port is bound, so most
            // mistakes end the command without side effects.
            settings.closedPeriod = ReadClosedPeriod(options);
            settings.sessionIdleSeconds =
                std::int64_t{options.Number("--session-idle-minutes", 12 * 60, 1, 7 * 24 * 60)} * 60;
            const std::string guestId = options.Get("--guest-id").value_or(DefaultGuestId);
            const std::string guestPassword = options.Get("--guest-password").value_or(DefaultGuestPassword);
            const bool failAll = options.Has("--fail-all");

            // Declared before the server because the log function refers to it: locals are
            // destroyed in reverse order, so the mutex outlives the server that logs through it.
            std::mutex logMutex;
            // The lock keeps lines from different threads whole, and std::endl writes each one out
            // at once.
            auto log = [this, &logMutex](const std::string& line) {
                std::lock_guard lock(logMutex);
                _err << LocalTime(std::time(nullptr)) << ' ' << line << std::endl;
            };
            GameHttpOptions http;
            http.host = options.Get("--host").value_or("127.0.0.1");
            // Port 0 is allowed; the address printed below uses the port that Start returns, not
            // this number.
            http.port = options.Number("--port", 8080, 0, 65535);
            http.failAll = failAll;
            http.webRoot = options.Get("--web-root").value_or("");
            http.log = log;
            http.allowRemote = options.Has("--allow-remote");
            http.serverNames = ReadServerNames(options);
            http.limits.maxConnectionsPerClient = options.Number("--max-client-connections", 64, 1, 100'000);
            http.limits.workers = options.Number("--workers", 0, 0, 512);
            // Listening beyond loopback takes a deliberate second option. The test comes before
            // the store is created, so a refusal leaves the database untouched.
            if (!http.allowRemote && !RequestOriginGuard::IsLoopbackHost(http.host))
                throw UsageError(
                    "--host " + http.host +
                    " reaches beyond this machine: give --allow-remote as well, behind a TLS proxy");
            // The order of these declarations matters. The handler and the teacher's pages are
            // built on the store, and the server below gets plain pointers to both, so the server
            // has to be destroyed first and the store last.
            std::unique_ptr<GameServer> store;
            std::unique_ptr<GameRequestHandler> handler;
            std::unique_ptr<TeacherPages> teacher;
            TeacherPageOptions teacherOptions;
            teacherOptions.behindTls = options.Has("--behind-tls");
            teacherOptions.sessionIdleSeconds =
                std::int64_t{options.Number("--teacher-idle-minutes", 30, 1, 24 * 60)} * 60;
            teacherOptions.gameAddress = options.Get("--game-address").value_or("");
            teacherOptions.filesFolder =
                options.Get("--teacher-files").value_or(TeacherPages::DefaultFilesFolder());
            // In fail-all mode no store, handler or teacher's pages exist, and the server gets a
            // null handler. The database options are not even looked at, so this mode runs without
            // a database.
            if (!failAll) {
                const std::string db = DatabaseAddress(options, DefaultDatabase);
                GameStoreOptions storeOptions;
                storeOptions.maxConnections = options.Number("--db-connections", 16, 1, 500);
                store = std::make_unique<GameServer>(db, settings, storeOptions);
                // Runs on every start, before the server listens, so the guest account exists with
                // the current password when the first request arrives. It throws if the ID belongs
                // to a pupil, and the server then does not start.
                store->EnsureGuestAccount(guestId, guestPassword);
                handler = std::make_unique<GameRequestHandler>(*store);
                teacher = std::make_unique<TeacherPages>(*store, teacherOptions);
                http.teacher = teacher.get();
            }
            GameHttpServer server(handler.get(), http);
            const int port = server.Start();
            const bool bareV6 = http.host.find(':') != std::string::npos && http.host.front() != '[';
            out_ << "listening on http://" << (bareV6 ? "[" + http.host + "]" : http.host) << ":" << port
                 << std::endl;
            // With the earlier check this point is reached only when --allow-remote was given.
            if (!RequestOriginGuard::IsLoopbackHost(http.host))
                log("warning: listening beyond this machine on " + http.host +
                    " with plain HTTP; passwords and sessions cross the network unencrypted unless a TLS "
                    "reverse proxy sits in front and this port is reachable only from it");
            if (failAll) {
                log("fail-all mode: every request is answered with HTTP 500");
            } else {
                log("store: " + StoreDescription(DatabaseAddress(options, DefaultDatabase)));
                log("guest account: " + guestId);
                log("teacher's page: /teacher/ (files " + TextRules::ForLog(teacherOptions.filesFolder) +
                    ")");
                log(settings.closedPeriod
                        ? "closed every day from " + settings.closedPeriod->from.ToString() + " until " +
                              settings.closedPeriod->until.ToString()
                        : std::string("no closed period"));
            }
            // The server works until this call returns. With an empty function it is stopped
            // straight after starting.
            if (waitForStop) waitForStop();
            server.Stop();
            log("stopped");
            return 0;
        }

        if (command == "add-account") {
            const Options options(
                args, {"--db", "--db-file", "--id", "--password", "--name", "--school", "--grade"}, {});
            NewAccount account;
            const std::string db = DatabaseAddress(options);
            account.loginId = options.Require("--id");
            account.name = options.Get("--name").value_or("");
            account.school = options.Get("--school").value_or("");
            // The fallback 0 lies outside the accepted range on purpose: leaving out --grade
            // stores 0, "not given", while typing "--grade 0" is refused.
            account.grade = options.Number("--grade", 0, 1, GameServer::MaxGrade);
            const auto password = options.Get("--password");
            // A single dash asks for standard input, the same as leaving the option out, so the
            // password need not appear in the command line.
            if (password && *password != "-") {
                account.password = *password;
            } else if (!std::getline(_in, account.password)) {
                throw std::runtime_error("no password given on standard input");
            }
            // getline removes the line feed but leaves the carriage return of a Windows line
            // ending, which would otherwise become part of the password.
            if (!account.password.empty() && account.password.back() == '\r') account.password.pop_back();
            // Opened only after all options and the password have been read, so an incomplete
            // command does not touch the database.
            GameServer store(db);
            const std::int64_t userNo = store.AddAccount(account);
            out_ << "added account " << account.loginId << " as user " << userNo << std::endl;
            return 0;
        }

        if (command == "add-teacher") {
            const Options options(args, {"--db", "--db-file", "--id", "--password", "--name"}, {});
            const std::string db = DatabaseAddress(options);
            const std::string loginId = options.Require("--id");
            const std::string name = options.Get("--name").value_or("");
            std::string password;
            // Follows the same password rules as add-account: option first, then one line of
            // standard input.
            if (const auto given = options.Get("--password"); given && *given != "-") {
                password = *given;
            } else if (!std::getline(_in, password)) {
                throw std::runtime_error("no password given on standard input");
            }
            if (!password.empty() && password.back() == '\r') password.pop_back();
            GameServer store(db);
            const std::int64_t teacherNo = TeacherPages::AddTeacher(store, loginId, name, password);
            out_ << "added teacher " << loginId << " as teacher " << teacherNo << std::endl;
            return 0;
        }

        if (command == "lock-account") {
            const Options options(args, {"--db", "--db-file", "--id"}, {"--unlock"});
            const std::string db = DatabaseAddress(options);
            const std::string loginId = options.Require("--id");
            const bool unlock = options.Has("--unlock");
            GameServer store(db);
            // Sets a fixed state, so repeating the command does no harm. An unknown ID throws, so
            // the message below appears only after an account was found.
            store.SetAccountLocked(loginId, !unlock);
            out_ << (unlock ? "unlocked account " : "locked account ") << loginId << std::endl;
            return 0;
        }

        if (command == "list-progress") {
            const Options options(args, {"--db", "--db-file", "--id"}, {});
            const std::string db = DatabaseAddress(options);
            const std::string loginId = options.Require("--id");
            GameServer store(db);
            const std::optional<AccountInfo> account = store.FindAccount(loginId);
            // Without this test an unknown ID would look like a pupil who has no progress.
            if (!account) throw std::invalid_argument("there is no account with this ID");
            out_ << "user " << account->userNo << " " << account->loginId << " name=" << account->name
                 << " school=" << account->school << " grade=" << account->grade
                 << (account->isGuest ? " guest" : "") << (account->isLocked ? " locked" : "") << "\n";
            out_ << "last grade=" << account->lastGrade << " stage=" << account->lastStage << "\n";
            out_ << "cleared_at\tgrade\tstageNum\tlevel\n";
            // One line per save, oldest first, with tabs between the columns so that other
            // programs can split them.
            for (const ProgressRecord& record : store.ListProgress(account->userNo))
                out_ << LocalTime(static_cast<std::time_t>(record.clearedAt)) << '\t' << record.grade << '\t'
                     << record.stageNum << '\t' << record.level << '\n';
            out_.flush();
            return 0;
        }

        if (command == "--help" || command == "-h" || command == "help") {
            out_ << kUsage;
            return 0;
        }
        // Only an unmatched command gets here, because each branch above returns.
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& error) {
        _err << "sorvane-game-server: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        _err << "sorvane-game-server: " << error.what() << std::endl;
        return 1;
    }
}

} // namespace SorvaneServer
