/*
 * Sets the defaults of the framework's shared settings, which are plain statics without any
 * locking.
 */
#include "framework/core/KEngineBase.h"

namespace Kavro {

bool KEngineBase::GameRelease = false;
bool KEngineBase::Sound = true;
std::string KEngineBase::ContentServerUrl = "http://127.0.0.1:5000";
std::string KEngineBase::TempDataPath = "Assets/Tolva/Data";

} // namespace Kavro
