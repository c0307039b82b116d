// sorvane-game-server: a small game server for local play and for tests of the game's client.
// See GameServerCommand.h for the commands and docs/game-server.md for the protocol.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sorvane-game-server/GameServerCommand.h"

int main(int argc, char** argv) {
    // Ctrl-C and SIGTERM end serving cleanly: they are blocked in every thread (the HTTP threads
    // start later and inherit the mask) and collected by sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the server

    std::vector<std::string> args(argv + 1, argv + argc);
    SorvaneServer::GameServerCommand command(std::cin, std::cout, std::cerr);
    return command.Run(args, [&stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
    });
}
