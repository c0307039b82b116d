// The characters' stage: queues the characters a right answer sends, slides each one in beside
// a speech frame, types its line, slides it out and then hands over its abnormal state
// ("OnActiveAbnormal"). While the frame is up the match stands still.
#pragma once

#include <array>
#include <deque>
#include <memory>

#include "app/SvBaseObject.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Image;
class NodeTemplate;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvCharacterData;

class SvTalkManager : public SvBaseObject {
public:
    struct NSetting {
        // Indexed by eCharacter.
        std::array<std::shared_ptr<NodeTemplate>, 3> CharacterTemplates{};
        // Indexed by eDirection; Middle is not used.
        std::array<Handle<Node>, 3> Root{};
        Handle<Image> TextFrameImage;
        Handle<Text> TalkText;

        // Empty text, frame hidden, frame and text fully transparent.
        void Init();
    };

    // The first talk manager created (none before, and once it is destroyed).
    static SvTalkManager* Instance() { return s_instance.Get(); }

    NSetting Setting;

    // Queues character 0, 1 or 2 (nothing when its template is not set).
    void AddCharacter(int character);
    void Init() { _canEnter = true; }
    int createGuid() { return _startGuid++; }
    // The speech frame is shown (the match forbids picking meanwhile).
    bool IsTalkShown() const;
    bool CanEnter() const { return _canEnter; }
    std::size_t QueuedCount() const { return _characterDatas.size(); }

    static void Reflect(TypeBuilder<SvTalkManager>& type);

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // Slides the character in, fades the frame up for the first one and types its line.
    void Enter(const Handle<SvCharacterData>& data);
    // Lets the next character in, slides this one out (fading the frame after the last one),
    // then destroys it and hands over its abnormal state.
    void Leave(const Handle<SvCharacterData>& data);

    std::deque<Handle<SvCharacterData>> _characterDatas;
    bool _canEnter = true;
    bool _isExit = false;
    float _talkDelay = 1;
    int _startGuid = 1;

    static Handle<SvTalkManager> s_instance;
};

} // namespace Kavro::Sorvane
