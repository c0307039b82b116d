/*
 * Keeps a list of named scenes, collected from the manager's node, and switches between them by
 * toggling their nodes. Creation hides the scenes other than the start scene, and the start step
 * then goes through the same ChangeScene as later changes. Which scene is current is kept in
 * KScene, not here.
 */
#include "framework/presentation/KSceneManager.h"

#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KSceneManager, "Kavro.KSceneManager").Base<Component>();

Handle<KSceneManager> KSceneManager::s_instance;

// A member function because _startScene is protected and can be named only from inside the class.
void KSceneManager::Reflect(TypeBuilder<KSceneManager>& type) {
    type.Field("_startScene", &KSceneManager::_startScene);
}

namespace {

Task<bool> Completed(bool value) {
    TaskSource<bool> source;
    source.SetResult(value);
    return source.GetTask();
}

} // namespace

// A registered type gives its registered name; otherwise the part after the last "::" is used, so
// "Kavro::Lobby" becomes "Lobby". The result must equal the scene node's name for the lookup to
// succeed.
std::string KSceneManager::ShortClassName(std::type_index type) {
    if (const TypeInfo* info = TypeRegistry::Find(type)) return info->Name();
    std::string name = TypeRegistry::ReadableName(type);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void KSceneManager::OnCreate() {
    s_instance = Handle<KSceneManager>(this);
    for (KScene* scene : GetNode().GetComponentsInChildren<KScene>(true))
        AddScene(scene);
    KScene* start = _startScene.Get();
    // The start scene's node is left as it is; with no start scene, all the collected scenes are
    // hidden.
    for (const auto& [name, handle] : _scenes)
        if (KScene* scene = handle.Get(); scene && scene != start) scene->GetNode().SetActive(false);
}

void KSceneManager::OnStart() {
    // Nobody waits for this change: a failure is written to the log when the task goes.
    if (KScene* start = _startScene.Get()) ChangeScene(start);
}

Task<bool> KSceneManager::ChangeScene(std::string_view scene_name, ChangedCallback fun_changed,
                                      ProgressCallback fun_progress, bool use_fade) {
    return ChangeScene(FindScene(scene_name), std::move(fun_changed), std::move(fun_progress), use_fade);
}

Task<bool> KSceneManager::ChangeScene(KScene* scene, ChangedCallback fun_changed, ProgressCallback, bool) {
    try {
        if (!scene || !scene->IsAlive() || !scene->GetNode().IsAlive()) {
            KLogger::WriteError("NULL scene");
            return Completed(false);
        }
        KScene* current = KScene::Current();
        if (scene == current) {
            // The node may have been switched off from elsewhere, so it is activated even though
            // the scene does not change.
            scene->GetNode().SetActive(true);
            return Completed(false);
        }
        // The leaving scene's disable step runs while it is still current; the arriving scene's
        // enable step already finds itself current.
        if (current) current->GetNode().SetActive(false);
        KScene::SetCurrent(scene);
        scene->GetNode().SetActive(true);
        // Runs after both nodes have been switched, so the callback already finds the new scene
        // current.
        if (fun_changed) fun_changed();
        return Completed(true);
    } catch (...) {
        // Callers get errors through the task, not as a throw from the call. Steps done before the
        // error are not undone, so the new scene may already be current.
        return Task<bool>::FromException(std::current_exception());
    }
}

void KSceneManager::AddScene(KScene* scene) {
    if (!scene) return;
    const std::string& name = scene->Name();
    for (auto& [key, handle] : _scenes)
        if (key == name) {
            // Replacing in place keeps the entry's position, which GetFirstScene depends on.
            handle = Handle<KScene>(scene);
            return;
        }
    _scenes.emplace_back(name, Handle<KScene>(scene));
}

void KSceneManager::RemoveScene(KScene* scene) {
    if (!scene) return;
    // The entry is matched by the node's present name, whereas its key was fixed when the scene
    // was added.
    const std::string name = scene->Name();
    std::erase_if(_scenes, [&](const auto& entry) { return entry.first == name; });
    GetEngine().Destroy(&scene->GetNode());
}

KScene* KSceneManager::FindScene(std::string_view key) const {
    // A destroyed scene that is still listed gives none, which ChangeScene treats like an unknown
    // name.
    for (const auto& [name, handle] : _scenes)
        if (name == key) return handle.Get();
    return nullptr;
}

KScene* KSceneManager::GetFirstScene() const {
    return _scenes.empty() ? nullptr : _scenes.front().second.Get();
}

} // namespace Kavro
