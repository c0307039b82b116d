// Facts about the running application: which platform it was built for and where its data
// folders are. Desktop defaults: the executable's folder + "/Data", and $XDG_DATA_HOME (or
// ~/.local/share) + "/Sorvane". Tests may set any of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Kavro {

enum class AppPlatform { Desktop, Android, IOS };

class Application {
public:
    // The platform of this build (Desktop here).
    static AppPlatform Platform();
    static void SetPlatform(AppPlatform platform);

    // The folder of the application's packed data.
    static std::string DataPath();
    static void SetDataPath(std::string path);

    // A folder that survives updates of the application, for the user's own data.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // Code that wrote a file in the persistent data folder says so, so that a platform whose
    // folder lives in memory can copy it to lasting storage (the browser's). The listener is the
    // backend's; without one (desktop) nothing happens. It may be told from any thread.
    static void PersistentDataChanged();
    // PersistentDataChanged() when `path` lies inside PersistentDataPath(), else nothing.
    static void FileWritten(std::string_view path);
    static bool IsPersistentDataFile(std::string_view path);
    static void SetPersistentDataListener(std::function<void()> listener);

    // Back to the build's platform and the default folders (the listener stays).
    static void ResetToDefaults();
};

} // namespace Kavro
