// Facts about the running application: which platform it was built for and where its data
// folders are. Desktop defaults: the executable's folder + "/Data", and $XDG_DATA_HOME (or
// ~/.local/share) + "/Sorvane". Tests may set any of them.
#pragma once

#include <string>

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

    // Back to the build's platform and the default folders.
    static void ResetToDefaults();
};

} // namespace Kavro
