/*
 * Asks for the root afresh on each call and keeps nothing between calls. A null result can mean no
 * root or an empty handle in it, so callers must test what they get.
 */
#include "app/SvBaseObject.h"

#include "framework/presentation/KScene.h"
#include "framework/presentation/KSceneManager.h"
#include "platform/render/Camera.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvBaseObject, "Kavro.Sorvane.SvBaseObject");

void SvBaseObject::Reflect(TypeBuilder<SvBaseObject>& type) {
    type.Base<Component>();
}

KSceneManager* SvBaseObject::SceneManager() const {
    SvRoot* root = Root();
    return root ? root->Manager.SceneManager.Get() : nullptr;
}

// Points into the root itself, not at a copy, so the pointer is good only while that root lives.
SvRoot::NResourceSetting* SvBaseObject::Resources() const {
    SvRoot* root = Root();
    return root ? &root->ResourceSetting : nullptr;
}

KScene* SvBaseObject::Scene_Lobby() const {
    SvRoot* root = Root();
    return root ? root->Manager.Lobby.Get() : nullptr;
}

KScene* SvBaseObject::Scene_MainGame() const {
    SvRoot* root = Root();
    return root ? root->Manager.MainGame.Get() : nullptr;
}

Kavro::Camera* SvBaseObject::Camera() const {
    SvRoot* root = Root();
    return root ? root->EngineCamera.Get() : nullptr;
}

} // namespace Kavro::Sorvane
