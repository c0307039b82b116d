/*
 * Plays the characters' appearances one after another. AddCharacter creates the node at once,
 * invisible, and queues its data; OnUpdate takes the next entry while _canEnter is set. Enter
 * clears that flag and animates the arrival, and its completion leads through a short wait to
 * Leave, which sets the flag again. The bonus goes out only when the departure has finished. The
 * speech frame's active flag doubles as the sign that a talk is under way, and the match's time
 * scale is switched along with it.
 */
#include "match/talk/SvTalkManager.h"

#include <cstddef>
#include <utility>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "framework/core/KScheduler.h"
#include "framework/util/KLogger.h"
#include "match/SvScene_MainGame.h"
#include "match/talk/SvCharacterData.h"
#include "match/talk/SvTalkEnums.h"
#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvTalkManager::NSetting, "Kavro.Sorvane.SvTalkManager.NSetting")
    .Field("CharacterTemplates", &SvTalkManager::NSetting::CharacterTemplates)
    .Field("Root", &SvTalkManager::NSetting::Root)
    .Field("TextFrameImage", &SvTalkManager::NSetting::TextFrameImage)
    .Field("TalkText", &SvTalkManager::NSetting::TalkText);
KAVRO_REGISTER_TYPE(SvTalkManager, "Kavro.Sorvane.SvTalkManager");

Handle<SvTalkManager> SvTalkManager::s_instance;

namespace {

constexpr float kFrameFadeSeconds = 0.5f;
constexpr float kFrameAlpha = 0.9f;
constexpr float kMoveSeconds = 0.75f;
constexpr float kTypeSeconds = 1.0f;
// The pause between the end of the entrance and the start of the departure.
constexpr float kWaitSeconds = 0.5f;

// The reference width of the root canvas the character is drawn in.
float ScreenWidth(const Node& node) {
    Canvas* root = nullptr;
    // The walk goes on to the top and overwrites earlier finds, so the outermost canvas wins over
    // nested ones.
    for (const Node* n = &node; n; n = n->Parent())
        if (Canvas* canvas = n->GetComponent<Canvas>()) root = canvas;
    return root ? root->GetRectTransform().Size().x : kReferenceWidth;
}

} // namespace

void SvTalkManager::Reflect(TypeBuilder<SvTalkManager>& type) {
    type.Base<SvBaseObject>()
        .Field("Setting", &SvTalkManager::Setting)
        .Field("_canEnter", &SvTalkManager::_canEnter)
        .Field("_isExit", &SvTalkManager::_isExit)
        .Field("_talkDelay", &SvTalkManager::_talkDelay)
        .Field("_startGuid", &SvTalkManager::_startGuid)
        .Method("AddCharacter", &SvTalkManager::AddCharacter)
        .Method("Init", &SvTalkManager::Init)
        .Method("createGuid", &SvTalkManager::createGuid);
}

void SvTalkManager::NSetting::Init() {
    if (Text* text = TalkText.Get()) {
        text->SetText("");
        text->SetColor({1, 1, 1, 0});
    }
    if (Image* frame = TextFrameImage.Get()) {
        // Enter fades the frame in only when it finds it inactive, so it has to start that way.
        frame->GetNode().SetActive(false);
        frame->SetColor({0, 0, 0, 0});
    }
}

void SvTalkManager::OnCreate() {
    if (!s_instance) s_instance = Handle<SvTalkManager>(this);
    _canEnter = true;
    Setting.Init();
}

void SvTalkManager::OnDestroy() {
    // A later manager never became the instance, so its destruction must leave the handle alone.
    if (s_instance.Get() == this) s_instance.Reset();
}

// Stays true through the closing fade, because the frame is deactivated only when that fade
// completes.
bool SvTalkManager::IsTalkShown() const {
    const Image* frame = Setting.TextFrameImage.Get();
    return frame && frame->GetNode().ActiveSelf();
}

void SvTalkManager::AddCharacter(int character) {
    if (character < 0 || character >= static_cast<int>(Setting.CharacterTemplates.size())) {
        KLogger::WriteError("SvTalkManager::AddCharacter - there is no character {0}", character);
        return;
    }
    const std::shared_ptr<NodeTemplate>& characterTemplate =
        Setting.CharacterTemplates[static_cast<std::size_t>(character)];
    if (!characterTemplate) return;

    // The first character stands on the left; one arriving while the left is taken stands on the
    // right, mirrored.
    Node* left = Setting.Root[static_cast<std::size_t>(eDirection::Left)].Get();
    // The left root counts as taken until the character's node is destroyed, which includes its
    // slide out. The right root is not checked, so further arrivals gather there.
    const bool onLeft = left && left->ChildCount() == 0;
    Node* root = onLeft ? left : Setting.Root[static_cast<std::size_t>(eDirection::Right)].Get();
    if (!root) {
        KLogger::WriteError("SvTalkManager::AddCharacter - there is no stage root for character {0}",
                            character);
        return;
    }
    const float side = onLeft ? 1.0f : -1.0f;

    Node* node = characterTemplate->Instantiate(GetEngine(), root);
    if (!node) return;
    Vector3 scale = node->GetTransform().LocalScale();
    // A negative x scale flips the picture. MoveRate gets the same sign below, so 0.3 on the left
    // becomes -0.3 on the right.
    scale.x *= side;
    node->GetTransform().SetLocalScale(scale);

    SvCharacterData* data = node->GetComponent<SvCharacterData>();
    if (!data) return;
    data->MoveRate = data->MoveRate * side;
    // The node already exists while it waits in the queue; zero alpha hides it until Enter fades
    // it in.
    if (Image* image = data->CharacterImage.Get()) image->SetColor({1, 1, 1, 0});
    _characterDatas.emplace_back(data);
}

void SvTalkManager::OnUpdate() {
    // The loop goes round again only for entries whose node is gone. Enter follows the cleared
    // flag, so at most one character starts per update.
    while (!_characterDatas.empty() && _canEnter) {
        Handle<SvCharacterData> data = _characterDatas.front();
        _characterDatas.pop_front();
        // A character whose node went away meanwhile has nothing to say.
        if (!data) continue;
        _canEnter = false;
        Enter(data);
    }
}

void SvTalkManager::Enter(const Handle<SvCharacterData>& data) {
    Text* talk = Setting.TalkText.Get();
    if (talk) talk->SetText("");

    auto sequence = Tweens::Sequence();
    Image* frame = Setting.TextFrameImage.Get();
    // When the frame is still up from the previous character, neither the fade nor the time scale
    // is touched again.
    if (frame && !frame->GetNode().ActiveSelf()) {
        frame->GetNode().SetActive(true);
        sequence->Join(Tweens::FadeAlpha(frame, kFrameAlpha, kFrameFadeSeconds));
        if (talk) sequence->Join(Tweens::FadeAlpha(talk, 1, kFrameFadeSeconds));
        // Directly: the match stands still while characters talk, without telling anyone.
        SvScene_MainGame::TimeScale = 0;
    }
    if (Image* image = data->CharacterImage.Get()) {
        sequence->Join(Tweens::FadeAlpha(image, 1, kMoveSeconds));
        // A rate of 0.3 on a canvas 1000 wide moves the picture to x = 300, and -0.3 to -300.
        sequence->Join(Tweens::MoveAnchoredX(&image->GetRectTransform(),
                                             data->MoveRate.x * ScreenWidth(image->GetNode()), kMoveSeconds));
    }
    if (talk) {
        talk->SetText(data->Talk);
        sequence->Join(Tweens::TypeOut(talk, kTypeSeconds));
    }

    // The callbacks run later, when the manager or the character may be gone, so they hold handles
    // and test them instead of keeping raw pointers.
    Handle<SvTalkManager> self(this);
    sequence->OnComplete([self, data] {
        KScheduler::Instance()->Schedule(kWaitSeconds, [self, data] {
            if (SvTalkManager* manager = self.Get()) manager->Leave(data);
        });
    });
}

void SvTalkManager::Leave(const Handle<SvCharacterData>& data) {
    // Set before the check below: if the character vanished during its talk, the queue must still
    // move on. The next one may therefore enter while this one is sliding out.
    _canEnter = true;
    SvCharacterData* character = data.Get();
    if (!character) return;

    auto sequence = Tweens::Sequence();
    Image* frame = Setting.TextFrameImage.Get();
    // With others still queued the frame stays up and the match stays stopped between two
    // characters.
    if (_characterDatas.empty() && frame && frame->GetNode().ActiveSelf()) {
        Handle<Image> frameHandle(frame);
        auto fade = Tweens::FadeAlpha(frame, 0, kFrameFadeSeconds);
        // The match resumes when the fade ends, not when it starts. The time scale is reset even
        // if the frame no longer exists.
        fade->OnComplete([frameHandle] {
            if (Image* shown = frameHandle.Get()) shown->GetNode().SetActive(false);
            SvScene_MainGame::TimeScale = 1;
        });
        sequence->Join(fade);
        if (Text* talk = Setting.TalkText.Get())
            sequence->Join(Tweens::FadeAlpha(talk, 0, kFrameFadeSeconds));
    }
    if (Image* image = character->CharacterImage.Get()) {
        sequence->Join(Tweens::FadeAlpha(image, 0, kMoveSeconds));
        // The target is the mirror image of the entry position: a character that stood at 300
        // leaves towards -300.
        sequence->Join(Tweens::MoveAnchoredX(&image->GetRectTransform(),
                                             -(character->MoveRate.x * ScreenWidth(image->GetNode())),
                                             kMoveSeconds));
    }

    sequence->OnComplete([data] {
        SvCharacterData* gone = data.Get();
        if (!gone) return;
        // The shared pointer is copied out first, because the character's data must not be read
        // once its node has been handed to Destroy.
        std::shared_ptr<SvAbnormal> abnormal = gone->Abnormal;
        gone->GetEngine().Destroy(&gone->GetNode());
        KEventHandler::ExecuteEvent(SvBase::OnActiveAbnormal, abnormal);
    });
}

} // namespace Kavro::Sorvane
