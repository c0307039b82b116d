// The command line of sorvane-game-server: serve, add-account, add-teacher, lock-account and
// list-progress. serve also serves the teacher's page under /teacher/.
// Streams and the wait for the end of serving are passed in, so tests run commands in-process.
//
//     sorvane-game-server serve [--db PATH|postgresql://...] [--db-file FILE] [--db-connections N]
//         [--host 127.0.0.1] [--port 8080]
//         [--closed-from HH:MM --closed-until HH:MM] [--guest-id ID] [--guest-password PW]
//         [--session-idle-minutes N] [--fail-all]
//         [--allow-remote] [--server-name NAME[,NAME...]] [--max-client-connections N]
//         [--behind-tls] [--teacher-idle-minutes N] [--game-address URL] [--teacher-files DIR]
//     sorvane-game-server add-account --db PATH --id ID [--password PW] [--name NAME]
//         [--school S] [--grade N]
//     sorvane-game-server add-teacher --db PATH --id ID [--password PW] [--name NAME]
//     sorvane-game-server lock-account --db PATH --id ID [--unlock]
//     sorvane-game-server list-progress --db PATH --id ID
//
// Every command takes --db (a SQLite file or a postgresql:// address) or --db-file (a file whose
// first line is the address).
//
// Exit status: 0 done, 1 the command failed (the message says why), 2 usage.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace SorvaneServer {

class GameServerCommand {
public:
    // The guest credentials the game's guest button sends unless configured otherwise.
    static constexpr const char* DefaultGuestId = "guest";
    static constexpr const char* DefaultGuestPassword = "sorvane-guest";
    static constexpr const char* DefaultDatabase = "sorvane-game-server.db";

    // `in` gives passwords that are not on the command line (the first line); `out` gets the
    // command's result ("listening on http://HOST:PORT" first for serve); `err` gets messages
    // and serve's request log.
    GameServerCommand(std::istream& in, std::ostream& out, std::ostream& err)
        : _in(in), out_(out), _err(err) {}

    // `args` are the words after the program name. serve returns when `waitForStop` returns.
    int Run(const std::vector<std::string>& args, const std::function<void()>& waitForStop);

private:
    std::istream& _in;
    std::ostream& out_;
    std::ostream& _err;
};

} // namespace SorvaneServer
