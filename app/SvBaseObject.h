// Base of the game's node behaviours: short, read-only access to the root and what it holds.
// Every shortcut goes through SvRoot::Instance() and reads none while there is no root.
//
// Two shortcuts share their names with engine classes: inside a derived class, `Resources` and
// `Camera` name these members, so the classes are written Kavro::Resources and Kavro::Camera.
#pragma once

#include "app/SvRoot.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Camera;
class KScene;
class KSceneManager;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvBaseObject : public Component {
public:
    SvRoot* Root() const { return SvRoot::Instance(); }
    KSceneManager* SceneManager() const;
    // The shared sprites.
    SvRoot::NResourceSetting* Resources() const;
    KScene* Scene_Lobby() const;
    KScene* Scene_MainGame() const;
    Kavro::Camera* Camera() const;

    static void Reflect(TypeBuilder<SvBaseObject>& type);
};

} // namespace Kavro::Sorvane
