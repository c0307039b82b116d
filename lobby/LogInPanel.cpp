/*
 * Wires a login form to the server client and keeps its password field either masked or readable.
 * OnCreate attaches the button and field listeners; from then on the panel reacts to clicks,
 * typing and Enter, while OnUpdate watches for Tab. The content type of the password field is the
 * state the icons are drawn from, and isViewPW follows it so that the next click knows which way
 * to turn. The static text checks at the end use none of the panel's state and share CodePoints
 * for decoding UTF-8.
 */
#include "lobby/LogInPanel.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <utf8.h>

#include "app/SvQuitConfirm.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/UnicodeCharacters.h"
#include "platform/input/Input.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"

KAVRO_REGISTER_TYPE(LogInPanel, "LogInPanel");

void LogInPanel::Reflect(Kavro::TypeBuilder<LogInPanel>& type) {
    type.Base<Kavro::Component>()
        .Field("idInput", &LogInPanel::idInput)
        .Field("passwordInput", &LogInPanel::passwordInput)
        .Field("errorText", &LogInPanel::errorText)
        .Field("errorObject", &LogInPanel::errorObject)
        .Field("loginButton", &LogInPanel::loginButton)
        .Field("guestButton", &LogInPanel::guestButton)
        .Field("viewPassword", &LogInPanel::viewPassword)
        .Field("isViewPW", &LogInPanel::isViewPW)
        .Field("viewPasswordIcon", &LogInPanel::viewPasswordIcon)
        .Field("passwordShownSprite", &LogInPanel::passwordShownSprite)
        .Field("passwordHiddenSprite", &LogInPanel::passwordHiddenSprite)
        .Field("passwordShownButtonSprite", &LogInPanel::passwordShownButtonSprite)
        .Field("passwordHiddenButtonSprite", &LogInPanel::passwordHiddenButtonSprite)
        .Method("GameExit", &LogInPanel::GameExit)
        .Method("ErrorPopup", &LogInPanel::ErrorPopup)
        .Method("HideError", &LogInPanel::HideError)
        .Method("ViewPassWord", &LogInPanel::ViewPassWord);
}

namespace {

// The code points of `text`; malformed bytes become U+FFFD, which is neither letter nor space.
std::vector<char32_t> CodePoints(const std::string& text) {
    // The unchecked iteration below does no validation of its own, so the bytes must be made valid
    // first. The byte count is a sufficient reserve because a code point takes at least one byte.
    std::string valid = utf8::is_valid(text.begin(), text.end()) ? text : utf8::replace_invalid(text);
    std::vector<char32_t> out;
    out.reserve(valid.size());
    for (auto it = valid.begin(); it != valid.end();)
        out.push_back(utf8::unchecked::next(it));
    return out;
}

// Code points above U+FFFF need a surrogate pair in UTF-16 and count twice: a Hangul syllable such
// as U+AC00 gives 1, though it is three bytes of UTF-8, while U+1F600 gives 2.
int Utf16Length(const std::vector<char32_t>& chars) {
    int length = 0;
    for (char32_t c : chars)
        length += c > 0xFFFF ? 2 : 1;
    return length;
}

} // namespace

void LogInPanel::OnCreate() {
    if (Kavro::Button* button = loginButton.Get())
        button->AddListener([] { NetworkManager::AndroidLogin(false); });
    if (Kavro::Button* button = guestButton.Get())
        button->AddListener([] { NetworkManager::AndroidLogin(true); });
    // The buttons and fields may outlive the panel; the handle then reads none.
    Kavro::Handle<LogInPanel> self(this);
    if (Kavro::Button* button = viewPassword.Get()) {
        // The click hands over the present state, not the wanted one; ViewPassWord turns it round.
        button->AddListener([self] {
            if (LogInPanel* panel = self.Get()) panel->ViewPassWord(panel->isViewPW);
        });
    }
    // The server's error stays up until the pupil types again; Enter in either field logs in.
    for (Kavro::InputField* field : {idInput.Get(), passwordInput.Get()})
        if (field) {
            field->onValueChanged.AddListener([self](const std::string&) {
                if (LogInPanel* panel = self.Get()) panel->HideError();
            });
            field->onSubmit.AddListener([self](const std::string&) {
                // A submit is dropped while the panel is inactive or disabled, even if the field
                // still sends one.
                if (LogInPanel* panel = self.Get(); panel && panel->IsActiveAndEnabled())
                    NetworkManager::AndroidLogin(false);
            });
        }
}

void LogInPanel::OnUpdate() {
    Kavro::InputField* id = idInput.Get();
    Kavro::InputField* password = passwordInput.Get();
    Kavro::InputField* focused = Kavro::InputField::Focused();
    // With both fields present this also returns when nothing has the focus, since a null
    // `focused` differs from both.
    if (!id || !password || (focused != id && focused != password)) return;
    const Kavro::Input* input = Kavro::Input::Of(GetEngine());
    if (!input) return;
    for (const Kavro::InputEvent& e : input->TextEvents())
        if (e.type == Kavro::InputEvent::Type::Key && e.key == Kavro::KeyTab) {
            (focused == id ? password : id)->ActivateInputField();
            // `focused` was read before the loop, so a second Tab in the same frame would be
            // judged by the old focus. One switch per frame is the limit.
            return;
        }
}

void LogInPanel::HideError() {
    if (Kavro::Node* node = errorObject.Get()) node->SetActive(false);
}

void LogInPanel::OnEnable() {
    // Only the texts are cleared. The masking keeps its last state, and the icons are redrawn from
    // it.
    if (Kavro::InputField* field = passwordInput.Get()) field->SetText({});
    if (Kavro::InputField* field = idInput.Get()) field->SetText({});
    RefreshViewPasswordIcon();
}

void LogInPanel::GameExit() {
    // The callback captures nothing and looks the engine up when it runs, so it does not depend on
    // this panel still existing.
    Kavro::Sorvane::SvQuitConfirm::Ask([] {
        if (Kavro::Engine* engine = Kavro::Engine::Current()) engine->Quit();
    });
}

void LogInPanel::ErrorPopup(const std::string& error) {
    // The text is set before the node is shown, so the box does not come up with the previous
    // message.
    if (Kavro::Text* text = errorText.Get()) text->SetText(error);
    if (Kavro::Node* node = errorObject.Get(); node && !node->ActiveSelf()) node->SetActive(true);
}

// `isView` is the state before the click: false switches the field to Standard and leaves isViewPW
// true, true masks it again. An empty password changes nothing, neither the field nor the flag.
void LogInPanel::ViewPassWord(bool isView) {
    Kavro::InputField* field = passwordInput.Get();
    if (!field || field->GetText().empty()) return;
    field->SetContentType(isView ? Kavro::InputField::ContentType::Password
                                 : Kavro::InputField::ContentType::Standard);
    // The text itself has not changed, so the label is told to redraw under the new content type.
    field->ForceLabelUpdate();
    isViewPW = !isView;
    RefreshViewPasswordIcon();
}

void LogInPanel::RefreshViewPasswordIcon() {
    Kavro::Image* icon = viewPasswordIcon.Get();
    const Kavro::InputField* field = passwordInput.Get();
    // Without the icon or the field, the button's own picture is left alone as well.
    if (!icon || !field) return;
    const bool plain = field->contentType != Kavro::InputField::ContentType::Password;
    const auto& sprite = plain ? passwordShownSprite : passwordHiddenSprite;
    // A picture that was not set leaves the one already on display.
    if (sprite) icon->sprite = sprite;
    if (Kavro::Button* button = viewPassword.Get())
        if (auto* back = button->GetNode().GetComponent<Kavro::Image>())
            if (const auto& picture = plain ? passwordShownButtonSprite : passwordHiddenButtonSprite)
                back->sprite = picture;
}

bool LogInPanel::CheckString(bool number, bool space, bool specialCharacters, bool koreaLanguage,
                             const std::string& text, int min, int max) {
    // The tests run in a fixed order and stop at the first failure. With all flags false and
    // limits 2..10, "ab 1" passes on length (4) and fails on the space, so its digit is not looked
    // at.
    const std::vector<char32_t> chars = CodePoints(text);
    const int length = Utf16Length(chars);
    if (length < min || length > max) {
        Kavro::Log::Info("해당 문자는 너무 작습니다.(큽니다)");
        return false;
    }
    if (!space && std::any_of(chars.begin(), chars.end(), Kavro::Unicode::IsWhiteSpace)) {
        Kavro::Log::Info("해당 문자는 공백을 포함하고 있습니다.");
        return false;
    }
    // Malformed bytes fail here too, because their U+FFFD counts as a special character.
    if (!specialCharacters && ContainsSpecialCharacter(text)) {
        Kavro::Log::Info("특수문자는 사용할 수 없습니다.");
        return false;
    }
    // Searching the raw bytes is enough: in UTF-8 an ASCII digit cannot occur inside a longer
    // sequence. Digits of other scripts are not caught by this test.
    if (!number && text.find_first_of("0123456789") != std::string::npos) {
        Kavro::Log::Info("숫자는 사용할 수 없습니다.");
        return false;
    }
    if (!koreaLanguage && std::any_of(chars.begin(), chars.end(), Kavro::Unicode::IsOtherLetter)) {
        Kavro::Log::Info("한국어는 사용할 수 없습니다.");
        return false;
    }
    return true;
}

// Anything that is neither letter, digit nor white space counts: "a_1" gives true, "a 1" and the
// empty string give false.
bool LogInPanel::ContainsSpecialCharacter(const std::string& input) {
    for (char32_t c : CodePoints(input))
        if (!Kavro::Unicode::IsLetterOrDigit(c) && !Kavro::Unicode::IsWhiteSpace(c)) return true;
    return false;
}
