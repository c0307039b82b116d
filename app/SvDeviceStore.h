// The game's own small store on the device: one SimpleDictionary kept in the persistent data
// folder, read when it is first used and written again after every change. It holds what must
// outlive a run on a tablet: the sound settings and the stage records the server has not taken
// yet. A missing or unreadable file reads as an empty store; a file that cannot be written is
// logged and the values stay in memory for this run.
#pragma once

#include <string>

#include "framework/data/SimpleDictionary.h"

namespace Kavro::Sorvane {

class SvDeviceStore {
public:
    static constexpr const char* FileName = "Sorvane.store";

    // The store of the current persistent data folder (read again when the folder changes, as
    // it does between tests).
    static SimpleDictionary& Data();
    // Writes the store through a temporary file, so a run that ends in the middle leaves the old
    // file whole, then tells the platform (Application::PersistentDataChanged). False, with a log
    // line, when it cannot be written.
    static bool Save();
    // Application::PersistentDataPath() + "/" + FileName.
    static std::string Path();
};

} // namespace Kavro::Sorvane
