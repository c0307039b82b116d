// The framework's process-wide switches and the address of the content server. Static only.
#pragma once

#include <string>

namespace Kavro {

class KEngineBase {
public:
    KEngineBase() = delete;

    // Release-build switch; nothing reads it yet.
    static bool GameRelease;
    // Master sound switch: when false the sound manager plays no music, ambient sound or effect.
    static bool Sound;
    // Base address of the content server (a setting); by default a development server on this machine.
    static std::string ContentServerUrl;
    // The data folder inside the editor project (a setting).
    static std::string TempDataPath;

    // Base of the content server's API: ContentServerUrl followed by "/api".
    static std::string ContentServerApiUrl() { return ContentServerUrl + "/api"; }
};

} // namespace Kavro
