// Keeps every screen (scene) of the application loaded as a child of one node and shows one at
// a time: collects the scene components under its node when created, hides all but the start
// scene, and changes scenes by deactivating the current scene's node and activating the next.
// A change completes within the call; the results are tasks only so that callers can wait.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/presentation/KScene.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

class KSceneManager : public Component {
public:
    // Scene name (exact) to scene, in registration order.
    using SceneMap = std::vector<std::pair<std::string, Handle<KScene>>>;
    using ChangedCallback = std::function<void()>;
    using ProgressCallback = std::function<void(float)>;

    // The manager whose node was created last (none before).
    static KSceneManager* Instance() { return s_instance.Get(); }

    const SceneMap& Scenes() const { return _scenes; }
    KScene* ActiveScene() const { return KScene::Current(); }
    void SetActiveScene(KScene* scene) { KScene::SetCurrent(scene); }
    KScene* StartScene() const { return _startScene.Get(); }

    // True when the current scene changed. An unknown name, a none or destroyed scene: "NULL
    // scene" at error level and false. The current scene again: its node is activated, false,
    // and `fun_changed` is not called. `fun_progress` and `use_fade` have no effect. An error
    // from a scene's enable or disable step or from `fun_changed` ends the change and is the
    // task's failure.
    Task<bool> ChangeScene(std::string_view scene_name, ChangedCallback fun_changed = nullptr,
                           ProgressCallback fun_progress = nullptr, bool use_fade = false);
    Task<bool> ChangeScene(KScene* scene, ChangedCallback fun_changed = nullptr,
                           ProgressCallback fun_progress = nullptr, bool use_fade = false);
    // The scene named after T's short class name ("SvScene_MainGame").
    template <class T>
    Task<bool> ChangeScene(ChangedCallback fun_changed = nullptr, ProgressCallback fun_progress = nullptr,
                           bool use_fade = false) {
        return ChangeScene(std::string_view(ShortClassName(typeid(T))), std::move(fun_changed),
                           std::move(fun_progress), use_fade);
    }

    // Registers under the scene node's name, replacing an earlier scene of that name.
    void AddScene(KScene* scene);
    // Unregisters the scene and destroys its node (none does nothing).
    void RemoveScene(KScene* scene);
    KScene* FindScene(std::string_view key) const;
    // The first registered scene, or none.
    KScene* GetFirstScene() const;

    // Registration: the start scene is authored on the node.
    static void Reflect(TypeBuilder<KSceneManager>& type);

protected:
    // Collects the scenes and hides all but the start scene.
    void OnCreate() override;
    // The first-run step: changes to the start scene without waiting; a failure is logged.
    void OnStart() override;

    SceneMap _scenes;
    Handle<KScene> _startScene;

private:
    static std::string ShortClassName(std::type_index type);
    static Handle<KSceneManager> s_instance;
};

} // namespace Kavro
