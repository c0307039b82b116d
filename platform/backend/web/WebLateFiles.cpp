// Files the page fetches after the first frame (the whole fonts, whose partial cuts drew the
// first screens, and the music, which cannot play before a tap anyway) and hands to the game:
// each is written under the first resource root, and the resources and the fonts are told, so
// that music asked for meanwhile starts and a whole font replaces its cut. A path that would
// leave the root is refused with a log line.
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlServices.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/backend/web/WebPage.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace {

namespace fs = std::filesystem;

// `path` relative to the root, or empty when it is absolute or climbs out of it.
fs::path UnderTheRoot(const std::string& path) {
    const fs::path relative = fs::path(path).lexically_normal();
    if (path.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == "..") return {};
    return relative;
}

} // namespace

// The page's call (web/sorvane-loader.js): `length` bytes at `bytes` are the file `path`.
extern "C" EMSCRIPTEN_KEEPALIVE int kavro_web_add_file(const char* path, const std::uint8_t* bytes,
                                                       int length) {
    using namespace Kavro;
    const std::string name = path ? path : "";
    const fs::path relative = UnderTheRoot(name);
    const std::vector<fs::path> roots = Resources::Roots();
    if (relative.empty() || roots.empty() || !bytes || length < 0) {
        Log::Warning("web: a file from the page was refused (\"" + name + "\" is not a resource path)");
        return 0;
    }
    const fs::path file = roots.front() / relative;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), length);
    out.close();
    if (!out) {
        Log::Warning("web: the file \"" + name + "\" from the page could not be written");
        return 0;
    }
    Resources::NoteFilesAdded();
    // A whole font takes its partial cut's place.
    if (SdlTtfFontEngine* fonts = SdlServices::Fonts()) fonts->Refresh();
    WebPage::Wake();
    return 1;
}
