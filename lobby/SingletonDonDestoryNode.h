// One persistent component of type T per run, for the shell classes: the first T to be created
// wins and its node survives scene changes; later ones are removed. Asked for before any exists,
// it is found among the active nodes or made on a new node named after T.
// Derive as `class PopupManager : public SingletonDonDestoryNode<PopupManager>`; a T that
// overrides OnCreate calls this base's OnCreate first.
#pragma once

#include <mutex>
#include <string>
#include <typeinfo>

#include "framework/core/BaseBehaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

template <class T>
class SingletonDonDestoryNode : public Kavro::BaseBehaviour {
public:
    // The one T, created when none exists; null only when no engine is running.
    static T* Instance() {
        Kavro::Engine* engine = Kavro::Engine::Current();
        if (!engine) return nullptr;
        std::lock_guard lock(sync);
        if (!instance) {
            // One already standing in the scene is taken rather than doubled.
            auto found = engine->FindObjectsOfType<T>();
            if (!found.empty()) {
                instance = Kavro::Handle<T>(found.front());
                found.front()->GetNode().KeepAcrossScenes();
            } else {
                Kavro::Node* node = engine->CreateNode(TypeName());
                // Creating the component on an active node runs OnCreate, which claims `instance`.
                T* made = node->template AddComponent<T>();
                instance = Kavro::Handle<T>(made);
                node->KeepAcrossScenes();
            }
        }
        return instance.Get();
    }

    // Whether an instance exists; a destroyed one counts as none.
    static bool HasInstance() { return static_cast<bool>(instance); }

protected:
    void OnCreate() override {
        T* self = static_cast<T*>(this);
        if (!instance) instance = Kavro::Handle<T>(self);
        if (instance.Get() == self) {
            GetNode().KeepAcrossScenes();
            return;
        }
        // Removing the whole node of a duplicate would take the instance with it when both
        // stand on the same node; then only the duplicate component goes.
        if (&instance->GetNode() == &GetNode())
            GetEngine().Destroy(this);
        else
            GetEngine().Destroy(&GetNode());
    }

    static std::string TypeName() {
        const Kavro::TypeInfo* info = Kavro::TypeRegistry::Find<T>();
        return info ? info->Name() : typeid(T).name();
    }

    static inline std::mutex sync;
    static inline Kavro::Handle<T> instance;
};
