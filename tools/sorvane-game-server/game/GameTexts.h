// The error texts of the reference game server. The game shows them to the pupil unchanged, so
// they are plain Korean sentences.
#pragma once

#include <string>
#include <string_view>

namespace SorvaneServer::GameTexts {

inline constexpr const char* WrongLogin = "아이디 또는 비밀번호가 올바르지 않습니다.";
// Two sentences on two lines: in the game's message box one line would break inside the second.
inline constexpr const char* AccountLocked = "사용할 수 없는 계정입니다.\n선생님께 문의해 주세요.";
inline constexpr const char* SessionExpired = "로그인 정보가 없거나 만료되었습니다. 다시 로그인해 주세요.";
inline constexpr const char* WrongGame = "게임 정보가 올바르지 않습니다.";
inline constexpr const char* BadForm = "요청 형식이 올바르지 않습니다.";

// A required form field is absent.
inline std::string MissingField(std::string_view field) {
    return "요청에 '" + std::string(field) + "' 값이 없습니다.";
}
// A form field is present but not a value this server accepts.
inline std::string BadField(std::string_view field) {
    return "요청의 '" + std::string(field) + "' 값이 올바르지 않습니다.";
}

} // namespace SorvaneServer::GameTexts
