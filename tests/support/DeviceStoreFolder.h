// A persistent data folder of one test's own, so what the game keeps on the device (settings,
// unsent stage records) starts empty and never reaches another test; the folder before is
// restored at the end.
#pragma once

#include <string>

#include "platform/core/Application.h"
#include "tests/support/ServeProcess.h"

namespace SorvaneTests {

class DeviceStoreFolder {
public:
    DeviceStoreFolder() : saved_(Kavro::Application::PersistentDataPath()) {
        Kavro::Application::SetPersistentDataPath(_folder.File("device"));
    }
    ~DeviceStoreFolder() { Kavro::Application::SetPersistentDataPath(saved_); }
    DeviceStoreFolder(const DeviceStoreFolder&) = delete;
    DeviceStoreFolder& operator=(const DeviceStoreFolder&) = delete;

    std::string Path() const { return _folder.File("device"); }

private:
    TempFolder _folder{"sorvane-device"};
    std::string saved_;
};

} // namespace SorvaneTests
