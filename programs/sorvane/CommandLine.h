// What the game's command line asks for, read before anything opens a window: play a scene (the
// default one or a named one), print the usage, or refuse an option it does not know.
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Play, Help, Refuse };
    Action action = Action::Play;
    // The scene argument (a resource path or a ".scene" file); empty for the default.
    std::string scene;
    // Why the line was refused (Action::Refuse).
    std::string error;

    static CommandLine Parse(int argc, const char* const* argv);
    // The options and the environment settings the game reads, ending in a newline.
    static std::string Usage();
};
