#include "lobby/LogInPanel.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <utf8.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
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
        .Method("GameExit", &LogInPanel::GameExit)
        .Method("ErrorPopup", &LogInPanel::ErrorPopup)
        .Method("HideError", &LogInPanel::HideError)
        .Method("ViewPassWord", &LogInPanel::ViewPassWord);
}

namespace {

// A small Unicode classification for the login texts. It covers what pupils type on Korean
// tablets and what a keyboard commonly gives besides: Latin (with Latin-1, Extended-A/B, IPA,
// Extended Additional and fullwidth forms), Greek, Cyrillic, Armenian, Hebrew, Arabic,
// Devanagari, Thai, every Hangul block (jamo, compatibility jamo, both jamo extensions,
// syllables, halfwidth forms), kana, Bopomofo, Yi and the CJK ideographs with their
// extensions. Characters of scripts outside these ranges count as neither letter nor digit.
enum class CharClass : std::uint8_t { Letter, OtherLetter, Digit };

struct CharRange {
    char32_t first;
    char32_t last;
    CharClass cls;
};

// Sorted, not overlapping. OtherLetter is the general category Lo; Letter is every other
// letter category (Lu, Ll, Lt, Lm).
constexpr CharRange kRanges[] = {
    {0x0030, 0x0039, CharClass::Digit},
    {0x0041, 0x005A, CharClass::Letter},
    {0x0061, 0x007A, CharClass::Letter},
    {0x00AA, 0x00AA, CharClass::OtherLetter},
    {0x00B5, 0x00B5, CharClass::Letter},
    {0x00BA, 0x00BA, CharClass::OtherLetter},
    {0x00C0, 0x00D6, CharClass::Letter},
    {0x00D8, 0x00F6, CharClass::Letter},
    {0x00F8, 0x01BA, CharClass::Letter},
    {0x01BB, 0x01BB, CharClass::OtherLetter},
    {0x01BC, 0x01BF, CharClass::Letter},
    {0x01C0, 0x01C3, CharClass::OtherLetter},
    {0x01C4, 0x0293, CharClass::Letter},
    {0x0294, 0x0294, CharClass::OtherLetter},
    {0x0295, 0x02C1, CharClass::Letter},
    {0x02C6, 0x02D1, CharClass::Letter},
    {0x02E0, 0x02E4, CharClass::Letter},
    {0x02EC, 0x02EC, CharClass::Letter},
    {0x02EE, 0x02EE, CharClass::Letter},
    {0x0370, 0x0374, CharClass::Letter},
    {0x0376, 0x0377, CharClass::Letter},
    {0x037A, 0x037D, CharClass::Letter},
    {0x037F, 0x037F, CharClass::Letter},
    {0x0386, 0x0386, CharClass::Letter},
    {0x0388, 0x038A, CharClass::Letter},
    {0x038C, 0x038C, CharClass::Letter},
    {0x038E, 0x03A1, CharClass::Letter},
    {0x03A3, 0x03F5, CharClass::Letter},
    {0x03F7, 0x0481, CharClass::Letter},
    {0x048A, 0x052F, CharClass::Letter},
    {0x0531, 0x0556, CharClass::Letter},
    {0x0560, 0x0588, CharClass::Letter},
    {0x05D0, 0x05EA, CharClass::OtherLetter},
    {0x05EF, 0x05F2, CharClass::OtherLetter},
    {0x0620, 0x063F, CharClass::OtherLetter},
    {0x0640, 0x0640, CharClass::Letter},
    {0x0641, 0x064A, CharClass::OtherLetter},
    {0x0660, 0x0669, CharClass::Digit},
    {0x066E, 0x066F, CharClass::OtherLetter},
    {0x0671, 0x06D3, CharClass::OtherLetter},
    {0x06D5, 0x06D5, CharClass::OtherLetter},
    {0x06F0, 0x06F9, CharClass::Digit},
    {0x0904, 0x0939, CharClass::OtherLetter},
    {0x0966, 0x096F, CharClass::Digit},
    {0x0E01, 0x0E30, CharClass::OtherLetter},
    {0x0E32, 0x0E33, CharClass::OtherLetter},
    {0x0E40, 0x0E45, CharClass::OtherLetter},
    {0x0E46, 0x0E46, CharClass::Letter},
    {0x0E50, 0x0E59, CharClass::Digit},
    {0x10A0, 0x10C5, CharClass::Letter},
    {0x10D0, 0x10FA, CharClass::Letter},
    {0x1100, 0x11FF, CharClass::OtherLetter}, // Hangul jamo
    {0x1E00, 0x1EFF, CharClass::Letter},
    {0x3005, 0x3005, CharClass::Letter},
    {0x3006, 0x3006, CharClass::OtherLetter},
    {0x3031, 0x3035, CharClass::Letter},
    {0x303C, 0x303C, CharClass::OtherLetter},
    {0x3041, 0x3096, CharClass::OtherLetter}, // hiragana
    {0x309D, 0x309E, CharClass::Letter},
    {0x309F, 0x309F, CharClass::OtherLetter},
    {0x30A1, 0x30FA, CharClass::OtherLetter}, // katakana
    {0x30FC, 0x30FE, CharClass::Letter},
    {0x30FF, 0x30FF, CharClass::OtherLetter},
    {0x3105, 0x312F, CharClass::OtherLetter}, // bopomofo
    {0x3131, 0x318E, CharClass::OtherLetter}, // Hangul compatibility jamo
    {0x31A0, 0x31BF, CharClass::OtherLetter},
    {0x31F0, 0x31FF, CharClass::OtherLetter},
    {0x3400, 0x4DBF, CharClass::OtherLetter}, // CJK extension A
    {0x4E00, 0x9FFF, CharClass::OtherLetter}, // CJK unified ideographs
    {0xA000, 0xA48C, CharClass::OtherLetter}, // Yi
    {0xA960, 0xA97C, CharClass::OtherLetter}, // Hangul jamo extended A
    {0xAC00, 0xD7A3, CharClass::OtherLetter}, // Hangul syllables
    {0xD7B0, 0xD7C6, CharClass::OtherLetter}, // Hangul jamo extended B
    {0xD7CB, 0xD7FB, CharClass::OtherLetter},
    {0xF900, 0xFA6D, CharClass::OtherLetter}, // CJK compatibility ideographs
    {0xFA70, 0xFAD9, CharClass::OtherLetter},
    {0xFF10, 0xFF19, CharClass::Digit},
    {0xFF21, 0xFF3A, CharClass::Letter},
    {0xFF41, 0xFF5A, CharClass::Letter},
    {0xFF66, 0xFF6F, CharClass::OtherLetter},
    {0xFF70, 0xFF70, CharClass::Letter},
    {0xFF71, 0xFF9D, CharClass::OtherLetter},
    {0xFF9E, 0xFF9F, CharClass::Letter},
    {0xFFA0, 0xFFBE, CharClass::OtherLetter}, // halfwidth Hangul
    {0xFFC2, 0xFFC7, CharClass::OtherLetter},
    {0xFFCA, 0xFFCF, CharClass::OtherLetter},
    {0xFFD2, 0xFFD7, CharClass::OtherLetter},
    {0xFFDA, 0xFFDC, CharClass::OtherLetter},
    {0x20000, 0x2A6DF, CharClass::OtherLetter}, // CJK extensions B and later
    {0x2A700, 0x2EBEF, CharClass::OtherLetter},
    {0x2F800, 0x2FA1F, CharClass::OtherLetter},
    {0x30000, 0x3134F, CharClass::OtherLetter},
};

const CharRange* Classify(char32_t c) {
    const CharRange* end = std::end(kRanges);
    const CharRange* it = std::upper_bound(std::begin(kRanges), end, c,
                                           [](char32_t v, const CharRange& r) { return v < r.first; });
    if (it == std::begin(kRanges)) return nullptr;
    --it;
    return c <= it->last ? it : nullptr;
}

bool IsLetterOrDigit(char32_t c) {
    return Classify(c) != nullptr;
}

bool IsOtherLetter(char32_t c) {
    const CharRange* r = Classify(c);
    return r && r->cls == CharClass::OtherLetter;
}

// The white space of the Unicode classes Zs, Zl and Zp, and the control characters that
// count as space (tab, line feed, vertical tab, form feed, carriage return, next line).
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code points of `text`; malformed bytes become U+FFFD, which is neither letter nor space.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::string valid = utf8::is_valid(text.begin(), text.end()) ? text : utf8::replace_invalid(text);
    std::vector<char32_t> out;
    out.reserve(valid.size());
    for (auto it = valid.begin(); it != valid.end();)
        out.push_back(utf8::unchecked::next(it));
    return out;
}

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
        button->AddListener([self] {
            if (LogInPanel* panel = self.Get()) panel->ViewPassWord(panel->isViewPW);
        });
    }
    // The server's error stays up until the pupil types again.
    for (Kavro::InputField* field : {idInput.Get(), passwordInput.Get()})
        if (field)
            field->onValueChanged.AddListener([self](const std::string&) {
                if (LogInPanel* panel = self.Get()) panel->HideError();
            });
}

void LogInPanel::HideError() {
    if (Kavro::Node* node = errorObject.Get()) node->SetActive(false);
}

void LogInPanel::OnEnable() {
    if (Kavro::InputField* field = passwordInput.Get()) field->SetText({});
    if (Kavro::InputField* field = idInput.Get()) field->SetText({});
    RefreshViewPasswordIcon();
}

void LogInPanel::GameExit() {
    GetEngine().Quit();
}

void LogInPanel::ErrorPopup(const std::string& error) {
    if (Kavro::Text* text = errorText.Get()) text->SetText(error);
    if (Kavro::Node* node = errorObject.Get(); node && !node->ActiveSelf()) node->SetActive(true);
}

void LogInPanel::ViewPassWord(bool isView) {
    Kavro::InputField* field = passwordInput.Get();
    if (!field || field->GetText().empty()) return;
    field->SetContentType(isView ? Kavro::InputField::ContentType::Password
                                 : Kavro::InputField::ContentType::Standard);
    field->ForceLabelUpdate();
    isViewPW = !isView;
    RefreshViewPasswordIcon();
}

void LogInPanel::RefreshViewPasswordIcon() {
    Kavro::Image* icon = viewPasswordIcon.Get();
    const Kavro::InputField* field = passwordInput.Get();
    if (!icon || !field) return;
    const bool plain = field->contentType != Kavro::InputField::ContentType::Password;
    const auto& sprite = plain ? passwordShownSprite : passwordHiddenSprite;
    if (sprite) icon->sprite = sprite;
    // The button itself lights up while the password can be read over the pupil's shoulder.
    if (Kavro::Button* button = viewPassword.Get())
        if (auto* back = button->GetNode().GetComponent<Kavro::Image>())
            back->color = plain ? Kavro::Color{1.0f, 0.78f, 0.3f, 1.0f} : Kavro::Color{1, 1, 1, 1};
}

bool LogInPanel::CheckString(bool number, bool space, bool specialCharacters, bool koreaLanguage,
                             const std::string& text, int min, int max) {
    const std::vector<char32_t> chars = CodePoints(text);
    const int length = Utf16Length(chars);
    if (length < min || length > max) {
        Kavro::Log::Info("해당 문자는 너무 작습니다.(큽니다)");
        return false;
    }
    if (!space && std::any_of(chars.begin(), chars.end(), IsWhiteSpace)) {
        Kavro::Log::Info("해당 문자는 공백을 포함하고 있습니다.");
        return false;
    }
    if (!specialCharacters && ContainsSpecialCharacter(text)) {
        Kavro::Log::Info("특수문자는 사용할 수 없습니다.");
        return false;
    }
    if (!number && text.find_first_of("0123456789") != std::string::npos) {
        Kavro::Log::Info("숫자는 사용할 수 없습니다.");
        return false;
    }
    if (!koreaLanguage && std::any_of(chars.begin(), chars.end(), IsOtherLetter)) {
        Kavro::Log::Info("한국어는 사용할 수 없습니다.");
        return false;
    }
    return true;
}

bool LogInPanel::ContainsSpecialCharacter(const std::string& input) {
    for (char32_t c : CodePoints(input))
        if (!IsLetterOrDigit(c) && !IsWhiteSpace(c)) return true;
    return false;
}
