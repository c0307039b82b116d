// The game's root behaviour, on the node that lives from start to end of the application. On
// creation it loads the quiz table and builds the stage catalogue; on enable it hides the fade
// and blur panels, hooks the click sound to "OnClickButton" and opens the start scene. It holds
// the references the other game classes reach through SvBaseObject, and the screen-wide fade,
// blur panel and button sound.
//
// Scene order matters: the start scene is looked up among the scenes the scene manager has
// collected when its own node was created, so the scene manager's node must come before the
// root's in the scene (or the root's node must be activated after it).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class BlurPanel;
class Camera;
class Image;
class KScene;
class KSceneManager;
class KSoundManager;
class Node;
class Sprite;
class TextAsset;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvRoot : public Component {
public:
    // The scene opened on enable unless the scene says otherwise.
    static constexpr const char* DefaultScene = "SvScene_Lobby";
    static constexpr int FruitKindCount = 6;
    static constexpr int BombKindCount = 3;
    static constexpr int StoneKindCount = 1;

    // Managers and scenes, all set in the scene. The lobby and the match are held as plain
    // scenes: their own classes sit on top of KScene and fit these handles as they are.
    struct NManager {
        Handle<KSceneManager> SceneManager;
        Handle<KSoundManager> SoundManager;
        Handle<KScene> Lobby;
        Handle<KScene> MainGame;
    };

    struct NSetting {
        std::string StartScene = DefaultScene;
        // The full-screen image of FadeOut and FadeIn.
        Handle<Image> FadeInOut;
        // The packed binary data file holding the quiz table (the name is historical: the
        // bytes are not JSON).
        std::shared_ptr<TextAsset> DataInfoJson;

        // Hides the fade image.
        void Init();
    };

    // Sprites shared by the stage buttons and the board, indexed by the kind's number.
    struct NResourceSetting {
        std::shared_ptr<const Sprite> StarOnSprite;
        std::shared_ptr<const Sprite> StarOffSprite;
        std::array<std::shared_ptr<const Sprite>, FruitKindCount> FruitSprites{};
        std::array<std::shared_ptr<const Sprite>, BombKindCount> BombSpirtes{};
        std::array<std::shared_ptr<const Sprite>, StoneKindCount> StoneSprites{};
    };

    // The first root created (none before, and once it is destroyed).
    static SvRoot* Instance() { return s_instance.Get(); }

    NManager Manager;
    NSetting Setting;
    NResourceSetting ResourceSetting;
    // Used for picking and world/screen conversion; the main camera when the scene sets none.
    Handle<Camera> EngineCamera;
    // The full-screen blur behind popups.
    Handle<BlurPanel> UIBlurImage;

    // Shows or hides the blur panel. When showing with a parent, the panel moves under it at
    // `siblingIndex` (to draw just behind the popup that follows it) and its radius is set;
    // without a parent it stays where it is. Either way its node ends up (in)active as asked.
    void SetUIBlur(bool active, Node* parent, int siblingIndex, float radius);
    // Shows the fade image and fades it to opaque over 1 s, then calls `onComplete`. The
    // image stays shown.
    void FadeOut(std::function<void()> onComplete = nullptr);
    // Fades a shown fade image to clear over 1 s, calls `onComplete` and hides the image; with
    // the image hidden, calls `onComplete` at once.
    void FadeIn(std::function<void()> onComplete = nullptr);
    // The handler of "OnClickButton": one click sound, whatever the label.
    void OnClick_Button(std::string log);
    // Closes the rank information popup of the lobby; nothing in any other scene. The lobby is
    // reached by name: its method "OnClick_RankInfoClose" is called through the type registry
    // when the current scene's node is "SvScene_Lobby".
    void OnClick_RankInfoClose();

    static void Reflect(TypeBuilder<SvRoot>& type);

protected:
    // Becomes the instance (the first root wins), finds a camera, loads the quiz table and
    // builds the stage catalogue.
    void OnCreate() override;
    // Hides the fade and blur panels, registers the click sound and opens the start scene.
    void OnEnable() override;
    void OnDisable() override;

private:
    static Handle<SvRoot> s_instance;
};

} // namespace Kavro::Sorvane
