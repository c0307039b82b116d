// The device store tells the platform after each save that put its file in place (the browser
// copies the folder to lasting storage then), and not after one that failed.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/SvDeviceStore.h"
#include "framework/data/SimpleDictionary.h"
#include "platform/core/Application.h"
#include "tests/support/DeviceStoreFolder.h"

namespace Kavro::Sorvane::Tests {
namespace {

class SvDeviceStoreTest : public ::testing::Test {
protected:
    void TearDown() override { Application::SetPersistentDataListener(nullptr); }
    SorvaneTests::DeviceStoreFolder device;
};

TEST_F(SvDeviceStoreTest, SaveTellsThePlatformOnceTheNewFileIsInPlace) {
    std::string storedWhenTold;
    int told = 0;
    Application::SetPersistentDataListener([&] {
        ++told;
        SimpleDictionary stored;
        stored.Load(SvDeviceStore::Path());
        storedWhenTold = stored.Get("Sound.Music");
    });
    SvDeviceStore::Data().Set("Sound.Music", "False");
    ASSERT_TRUE(SvDeviceStore::Save());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(storedWhenTold, "False") << "the platform copies the folder as it is when told";
    EXPECT_FALSE(std::filesystem::exists(SvDeviceStore::Path() + ".new"));
}

TEST_F(SvDeviceStoreTest, FailedSaveTellsNothing) {
    int told = 0;
    Application::SetPersistentDataListener([&] { ++told; });
    // The folder's place is taken by a file: nothing can be written under it.
    std::filesystem::create_directories(std::filesystem::path(device.Path()).parent_path());
    std::ofstream(device.Path()) << "not a folder";
    SvDeviceStore::Data().Set("Sound.Music", "False");
    EXPECT_FALSE(SvDeviceStore::Save());
    EXPECT_EQ(told, 0);
}

} // namespace
} // namespace Kavro::Sorvane::Tests
