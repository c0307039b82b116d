// The popup that closes a match: the final score and the right and wrong answer counts over a
// blurred board, the stage reported as cleared to the game server (not for a guest), and the
// way back to the lobby.
#pragma once

#include <array>
#include <memory>

#include "app/SvBaseObject.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Color.h"

namespace Kavro {
class Image;
class Sprite;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvPopup_Result : public SvBaseObject {
public:
    static constexpr int LayoutCount = 2;

    // Two alternative result layouts; only the first is ever chosen.
    std::array<Handle<Node>, LayoutCount> ResultRoot{};
    // The glow behind the result, with the glow sprite of each layout.
    Handle<Image> OutGlowImage;
    std::array<std::shared_ptr<const Sprite>, LayoutCount> Sprites{};
    std::array<Handle<Text>, LayoutCount> ScoreTexts{};
    std::array<Handle<Text>, LayoutCount> CorrectAnswerTexts{};
    std::array<Handle<Text>, LayoutCount> WrongTexts{};
    // A short line shown while the stage record waits on the device for the server.
    Handle<Node> PendingSaveNote;

    static Color s_StarDefaultColor;

    int ResultIdx() const { return _resultIdx; }

    // Refreshes the lobby's sub stage buttons, fades out and returns to the lobby.
    void OnClick_Exit();
    void OnClick_RankInfo();
    void OnClick_SubStage();

    static void Reflect(TypeBuilder<SvPopup_Result>& type);

protected:
    // Shows the result and reports the stage as cleared.
    void OnEnable() override;
    // Shows the line about the record while it waits (the answer comes after some frames).
    void OnUpdate() override;

private:
    int _resultIdx = 0;
    bool reported_ = false;
};

} // namespace Kavro::Sorvane
