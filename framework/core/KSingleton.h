// One component of type T per run: found among the active nodes or created on demand on a
// node that survives scene changes. Derive as `class KWindowManager : public KSingleton<KWindowManager>`.
#pragma once

#include <mutex>
#include <string>

#include "framework/core/KSingletonState.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

template <class T>
class KSingleton : public Component {
public:
    // The instance; null once the application has begun to quit (nothing is created then).
    static T* Instance() {
        Engine* engine = Engine::Current();
        if (!engine) return nullptr;
        // A type first asked for while quitting has not heard the quit notice yet.
        if (engine->QuitRequested()) _appIsClosing() = true;
        if (_appIsClosing()) return nullptr;
        std::lock_guard lock(_syncobj);
        if (!_instance) {
            auto found = engine->FindObjectsOfType<T>();
            if (!found.empty()) {
                _instance = found.front();
                if (found.size() > 1)
                    KLogger::WriteError("There is more than one " + ShortName() + " in the scene.");
            }
        }
        if (!_instance) {
            const std::string name = FullName();
            Node* node = engine->FindNode(name);
            if (!node) node = engine->CreateNode(name);
            node->KeepAcrossScenes();
            _instance = node->AddComponent<T>();
        }
        return _instance.Get();
    }

protected:
    void OnApplicationQuit() override { _appIsClosing() = true; }

    // Registered names, so that the node reads "Kavro.KWindowManager".
    static std::string FullName() {
        const TypeInfo* info = TypeRegistry::Find<T>();
        return info ? info->FullName() : typeid(T).name();
    }
    static std::string ShortName() {
        const TypeInfo* info = TypeRegistry::Find<T>();
        return info ? info->Name() : typeid(T).name();
    }

    static inline Handle<T> _instance;
    static inline std::mutex _syncobj;
    // Set when the application begins to quit; a new engine (a new run) clears it.
    static bool& _appIsClosing() {
        static bool closing = (KSingletonState::Track(&closing), false);
        return closing;
    }
};

} // namespace Kavro
