// Application's persistent data notification: which written files belong to the persistent
// folder, and that the platform's listener hears of them.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Application.h"

namespace Kavro {
namespace {

class PersistentDataNotification : public ::testing::Test {
protected:
    void SetUp() override {
        Application::SetPersistentDataPath("/data/Sorvane");
        Application::SetPersistentDataListener([this] { ++told; });
    }
    void TearDown() override {
        Application::SetPersistentDataListener(nullptr);
        Application::ResetToDefaults();
    }
    int told = 0;
};

TEST_F(PersistentDataNotification, OnlyFilesInsideTheFolderCount) {
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"/data/Sorvane/Sorvane.store", true},
        {"/data/Sorvane/sub/notes.txt", true},
        {"/data/Sorvane/./x/../Sorvane.store", true},
        {"/data/Sorvane//Sorvane.store", true},
        {"/data/Sorvane", false}, // the folder itself is no file in it
        {"/data/Sorvane/", false},
        {"/data/SorvaneOld/Sorvane.store", false}, // a name that only starts like the folder
        {"/data/Sorvane/../Other/Sorvane.store", false},
        {"/data/Other.store", false},
        {"Sorvane.store", false}, // relative to the working folder, not the persistent one
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Application::IsPersistentDataFile(c.path), c.inside) << c.path;
        told = 0;
        Application::FileWritten(c.path);
        EXPECT_EQ(told, c.inside ? 1 : 0) << c.path;
    }

    Application::SetPersistentDataPath("/data/Sorvane/");
    EXPECT_TRUE(Application::IsPersistentDataFile("/data/Sorvane/Sorvane.store"))
        << "a folder given with its slash";
}

TEST_F(PersistentDataNotification, RelativeFolderMatchesAbsolutePathsAndNoListenerIsQuiet) {
    Application::SetPersistentDataPath("store-folder");
    const std::string absolute = (std::filesystem::current_path() / "store-folder" / "a.txt").string();
    EXPECT_TRUE(Application::IsPersistentDataFile(absolute));
    EXPECT_TRUE(Application::IsPersistentDataFile("store-folder/a.txt"));

    Application::PersistentDataChanged();
    EXPECT_EQ(told, 1);
    Application::SetPersistentDataListener(nullptr);
    Application::PersistentDataChanged(); // the desktop: nobody listens, nothing happens
    Application::FileWritten(absolute);
    EXPECT_EQ(told, 1);
}

TEST_F(PersistentDataNotification, TheListenerMayAskForTheFolderAgain) {
    std::string seen;
    Application::SetPersistentDataListener([&] { seen = Application::PersistentDataPath(); });
    Application::FileWritten("/data/Sorvane/Sorvane.store");
    EXPECT_EQ(seen, "/data/Sorvane") << "told without the application's lock held";
}

} // namespace
} // namespace Kavro
