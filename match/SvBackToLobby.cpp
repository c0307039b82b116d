/*
 * Takes the player from any match step back to the lobby and keeps the screen from staying dark on
 * failure. SvBackToLobby looks up the root, fades out, changes the scene when the fade calls back,
 * and hands the opened lobby to the caller's step. Each stage after the fade resolves the root
 * again through a handle. Recover fades the screen in again, and LogFailedChange words the error
 * of a failed change.
 */
#include "match/SvBackToLobby.h"

#include <exception>
#include <string>

#include "app/SvRoot.h"
#include "framework/presentation/KSceneManager.h"
#include "framework/util/KLogger.h"
#include "lobby/SvScene_Lobby.h"
#include "platform/core/Task.h"

namespace Kavro::Sorvane {

namespace {

// Whatever failed, the screen must not stay dark.
void Recover(const Handle<SvRoot>& root) {
    if (SvRoot* r = root.Get()) r->FadeIn();
}

// Rethrowing is how a stored exception_ptr gives up its message; anything not derived from
// std::exception is logged without one.
void LogFailedChange(const std::string& caller, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        KLogger::WriteError("{0} - the lobby did not open: {1}", caller, e.what());
    } catch (...) {
        KLogger::WriteError("{0} - the lobby did not open", caller);
    }
}

} // namespace

void SvBackToLobby(std::string_view caller, std::function<void(SvScene_Lobby&)> onOpened) {
    // Copied because the view may point at text that is gone by the time the callbacks run.
    std::string who(caller);
    SvRoot* root = SvRoot::Instance();
    if (!root) {
        KLogger::WriteError("{0} - there is no root to go back to the lobby", who);
        return;
    }
    // Changing the scene disables the caller, so the steps after it hold the root only.
    Handle<SvRoot> rootHandle(root);
    root->FadeOut([rootHandle, who, onOpened = std::move(onOpened)] {
        SvRoot* r = rootHandle.Get();
        if (!r) return;
        KSceneManager* sceneManager = r->Manager.SceneManager.Get();
        if (!sceneManager) {
            KLogger::WriteError("{0} - there is no scene manager", who);
            Recover(rootHandle);
            return;
        }
        sceneManager->ChangeScene<SvScene_Lobby>().ContinueWith(
            [rootHandle, who, onOpened](Task<bool> change) {
                // Checked before Result, so a change that threw is logged with its message.
                if (std::exception_ptr error = change.Error()) {
                    LogFailedChange(who, error);
                    Recover(rootHandle);
                    return;
                }
                SvRoot* r = rootHandle.Get();
                auto* lobby = r ? dynamic_cast<SvScene_Lobby*>(r->Manager.Lobby.Get()) : nullptr;
                if (!change.Result() || !lobby) {
                    // The manager said why ("NULL scene"); the screen comes back on what there is.
                    Recover(rootHandle);
                    return;
                }
                if (onOpened) onOpened(*lobby);
            });
    });
}

} // namespace Kavro::Sorvane
