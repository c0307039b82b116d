// The way out of a match: the screen fades out, the lobby opens (and fades the screen in again),
// then the caller's step runs on the lobby. The match's home button and the result popup's exit
// both leave through here, so they fail alike: a missing root or scene manager, or a lobby that
// does not open, is an error line under the caller's name, and the screen fades in again rather
// than staying dark.
#pragma once

#include <functional>
#include <string_view>

namespace Kavro::Sorvane {

class SvScene_Lobby;

// `caller` names the step in log lines ("SvPopup_Result::OnClick_Exit"); `onOpened` runs once
// the lobby is the current scene.
void SvBackToLobby(std::string_view caller, std::function<void(SvScene_Lobby&)> onOpened = nullptr);

} // namespace Kavro::Sorvane
