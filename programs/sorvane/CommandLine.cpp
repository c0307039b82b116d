/*
 * Reads the arguments in two passes: the first looks only for a help request, the second takes the
 * scene and stops at the first argument it must refuse. Nothing is printed here; the caller acts
 * on `action` and adds the usage text to a refusal.
 */
#include "CommandLine.h"

#include <string_view>

// Help wins wherever it stands: `--bad --help` gives Help, not Refuse. On Refuse `scene` may
// already hold an earlier argument, so read `action` first.
CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            line.action = Action::Help;
            return line;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        // A lone "-" is no option and becomes the scene name; an empty or null argument goes on to
        // the checks below.
        bool option = arg.size() > 1 && arg[0] == '-';
        if (option) {
            line.action = Action::Refuse;
            line.error = "unknown option \"" + std::string(arg) + "\"";
            return line;
        }
        // An empty name is refused as soon as it is stored, so a non-empty `scene` proves that one
        // was already given.
        if (!line.scene.empty()) {
            line.action = Action::Refuse;
            line.error =
                "one scene at most (\"" + line.scene + "\" and \"" + std::string(arg) + "\" were given)";
            return line;
        }
        line.scene = std::string(arg);
        if (line.scene.empty()) {
            line.action = Action::Refuse;
            line.error = "an empty scene name";
            return line;
        }
    }
    return line;
}

// Parse does not draw on this text, so a new option has to be added in both.
std::string CommandLine::Usage() {
    return "Usage: sorvane [SCENE]\n"
           "       sorvane --help\n"
           "\n"
           "Opens the game's window on the application scene (\"Scenes/Application\").\n"
           "\n"
           "Options:\n"
           "  SCENE        a scene's resource path (\"Scenes/Application\") or a .scene file\n"
           "  -h, --help   print this text and exit\n"
           "\n"
           "In the window: F11 or Alt+Enter switches between full screen and a window.\n"
           "\n"
           "Environment:\n"
           "  SORVANE_RENDERER  \"software\" (the default) or \"accelerated\" (OpenGL with vsync)\n"
           "  SORVANE_ASSETS    folders of packed resources, separated by ':' (default: the\n"
           "                    \"assets\" folder beside the executable)\n"
           "  XDG_DATA_HOME     where the game keeps its data on this computer, under Sorvane/\n"
           "                    (default: ~/.local/share), the window's last place among it\n"
           "  XDG_CACHE_HOME    where drawn pictures are cached (default: ~/.cache)\n"
           "  SDL_VIDEODRIVER, SDL_AUDIODRIVER  SDL's own choice of display and sound drivers\n";
}
