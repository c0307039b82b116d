// The game's named constants: music and sound names, event names and sorting orders. Every
// class that plays one of these sounds, raises one of these events or sorts by these orders
// uses the text or number from here.
#pragma once

namespace Kavro::Sorvane {

class SvBase {
public:
    SvBase() = delete;

    // The asset names cross over with the constant names on purpose: the lobby plays the track
    // stored as "18. InGame" and the match the one stored as "18. Lobby".
    static constexpr const char* LobbyBGMName = "18. InGame";
    static constexpr const char* InGameBGMName = "18. Lobby";

    static constexpr const char* ButtonSound1 = "ButtonClick3";
    static constexpr const char* CorrectAnswerSound1 = "18. CorrectAnswer";
    static constexpr const char* WrongAnswerSound1 = "18. WrongAnswer";
    static constexpr const char* DestroyDefaultBlockSound1 = "DestroyBlock";
    static constexpr const char* DestroyBombBlockSound1 = "Bomb";
    static constexpr const char* CantDestroyBlockSound1 = "WrongBlock";
    static constexpr const char* QuizBoardSound1 = "18. QuizBoard";

    // Global events: a button was pressed (one text, a label naming the button).
    static constexpr const char* OnClickButton = "OnClickButton";
    // The score changed (no argument).
    static constexpr const char* OnUpdateScore = "OnUpdateScore";
    // A character hands over its abnormal state (one SvAbnormal).
    static constexpr const char* OnActiveAbnormal = "OnActiveAbnormal";
    // The match's time scale changed (one float).
    static constexpr const char* OnChangeTimeScale = "OnChangeTimeScale";

    static constexpr int BlockBGSortingOrder = 2;
    static constexpr int BlockMainSortingOrder = 3;
};

} // namespace Kavro::Sorvane
