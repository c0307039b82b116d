// The login screen: the text check with its five steps and log lines, the special-character
// test, the show-password toggle bound to its button, the fields emptied on enable, the
// server's error text shown, and the exit button.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobby/LogInPanel.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Sprite.h"
#include "platform/scene/MethodBinding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"

using namespace Kavro;

namespace {

// CheckString logs one of these lines at Info level when a step fails. The tests compare the whole
// text, so a changed wording in the panel has to be changed here too. The last one is logged for
// other letters without case as well, such as kana or Ethiopic, not just for Hangul.
constexpr const char* kLength = "해당 문자는 너무 작습니다.(큽니다)";
constexpr const char* kSpace = "해당 문자는 공백을 포함하고 있습니다.";
constexpr const char* kSpecial = "특수문자는 사용할 수 없습니다.";
constexpr const char* kDigit = "숫자는 사용할 수 없습니다.";
constexpr const char* kKorean = "한국어는 사용할 수 없습니다.";

// Runs CheckString over a table and checks both of its results, the returned flag and the log. A
// text that breaks several rules gets the message of the earliest failing step alone: "가1나다" holds
// a digit and syllables, both forbidden, and is reported for the digit.
TEST(LogInPanelCheckStringTest, TheFirstFailingStepIsLoggedAndGivesFalse) {
    struct Case {
        const char* what;
        bool number, space, special, korean;
        std::string text;
        int min, max;
        const char* logged; // null: passes
    };
    // Both bounds are inclusive: "abcd" passes with a minimum of 4 and twelve syllables pass with
    // a maximum of 12, although they take 36 bytes in UTF-8. "ab\U00020000" is 1 + 1 + 2 = 4 units
    // and so fits the range 4 to 4. The literal with \xFF is split in two because c and d are hex
    // digits and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"four Latin letters", false, false, false, false, "abcd", 4, 12, nullptr},
        {"two Latin letters", false, false, false, false, "ab", 4, 12, kLength},
        {"letters around a space", false, false, false, false, "ab cd", 4, 12, kSpace},
        {"letters around an underscore", false, false, false, false, "ab_cd", 4, 12, kSpecial},
        {"three letters and a digit", false, false, false, false, "abc1", 4, 12, kDigit},
        {"four Hangul syllables", false, false, false, false, "가나다라", 4, 12, kKorean},
        {"four Hangul syllables, Korean allowed", false, false, false, true, "가나다라", 4, 12, nullptr},
        // Lengths count UTF-16 units: a syllable is one, a character beyond the BMP two.
        {"thirteen letters", false, false, false, false, "abcdefghijklm", 4, 12, kLength},
        {"twelve syllables", false, false, false, true, "가나다라마바사아자차카타", 4, 12, nullptr},
        {"an ideograph beyond the BMP counts two", false, false, false, true, "ab\U00020000", 4, 4, nullptr},
        {"an empty text", true, true, true, true, "", 0, 12, nullptr},
        {"an empty text with a minimum", true, true, true, true, "", 1, 12, kLength},
        // Each flag lets its kind through; the step order decides which message a text gets.
        {"a space allowed", false, true, false, false, "ab cd", 4, 12, nullptr},
        {"a tab is a space", false, false, false, false, "ab\tcd", 4, 12, kSpace},
        {"an ideographic space", false, false, false, false, "ab\u3000cd", 4, 12, kSpace},
        {"a space allowed, an underscore not", false, true, false, false, "a b_c", 4, 12, kSpecial},
        {"special characters allowed", false, false, true, false, "ab_cd!", 4, 12, nullptr},
        {"special characters allowed, a digit not", false, false, true, false, "ab-1", 4, 12, kDigit},
        {"digits allowed", true, false, false, false, "ab12", 4, 12, nullptr},
        {"a digit before a syllable", false, false, false, false, "가1나다", 4, 12, kDigit},
        {"a compatibility jamo", true, false, false, false, "abㄱd", 4, 12, kKorean},
        {"a kana", true, false, false, false, "abかd", 4, 12, kKorean},
        {"accented Latin letters are letters", false, false, false, false, "éèüß", 4, 12, nullptr},
        {"an emoji is special", false, false, false, true, "ab\U0001F600c", 4, 12, kSpecial},
        // General categories of every script, not of a list of scripts.
        {"Ethiopic syllables are Lo", true, false, false, false, "abሀለ", 4, 12, kKorean},
        {"Tibetan letters are Lo", true, false, false, false, "abཀཁ", 4, 12, kKorean},
        {"Ethiopic syllables, Korean allowed", false, false, false, true, "ሀለሐመ", 4, 12, nullptr},
        {"Bengali digits are no ASCII digits", false, false, false, false, "ab১২", 4, 12, nullptr},
        {"everything allowed", true, true, true, true, "a 1_가!", 4, 12, nullptr},
        {"bytes that are not UTF-8 are special", false, false, false, false,
         "ab\xFF"
         "cd",
         4, 12, kSpecial},
    };
    // Each case is checked against the whole list, so a wrong message is caught as well as an
    // absent one.
    const std::vector<const char*> messages = {kLength, kSpace, kSpecial, kDigit, kKorean};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that lines logged by earlier cases do not count for this
        // one.
        LogCapture log;
        EXPECT_EQ(LogInPanel::CheckString(c.number, c.space, c.special, c.korean, c.text, c.min, c.max),
                  c.logged == nullptr);
        // This compares pointers, not text. It works because the table and this list hold the same
        // constants; a case written with its own string literal could have another address and
        // would then expect a count of 0.
        for (const char* message : messages)
            EXPECT_EQ(log.Count(LogLevel::Info, message), c.logged == message ? 1 : 0) << message;
        // The total catches an extra line of another level or wording, which the counts above
        // would not see.
        EXPECT_EQ(log.Entries().size(), c.logged ? 1u : 0u);
    }
}

// Letters and decimal digits of every script count, by their general category (Ethiopic,
// Bengali digits, Tibetan, Cherokee, Arabic-Indic and NKo digits); a letter number (Nl) does not.
TEST(LogInPanelCheckStringTest, ASpecialCharacterIsNeitherLetterNorDigitNorWhiteSpace) {
    struct Case {
        std::string text;
        bool special;
    };
    // The borderline rows: a fullwidth letter or digit and a no-break space are not special, while
    // "½" and the small Roman numeral are, being numbers but not decimal digits. "\xC3" is the
    // first byte of a two-byte UTF-8 sequence without its second, and a broken sequence counts as
    // special.
    const std::vector<Case> cases = {
        {"", false},       {"abcXYZ", false},    {"0123456789", false}, {"가힣ㄱㅏ", false}, {"漢字", false},
        {"Ａｚ０", false}, {" \t\n", false},     {"pupil_01", true},    {"a.b", true},       {"@", true},
        {"가-나", true},   {"\U0001F600", true}, {"\xC3", true},        {"ΑΩЖж", false},     {"½", true},
        {"ሀለሐ", false},    {"১২৩", false},       {"ཀཁ", false},         {"ᎠᎡ", false},       {"٣٤", false},
        {"߀߁", false},     {"ⅷ", true},          {"a\u00A0b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogInPanel::ContainsSpecialCharacter(c.text), c.special);
    }
}

class LogInPanelTest : public ::testing::Test {
protected:
    // The screen as the scene builds it: fields set while the node is inactive, then enabled.
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        Node* node = engine.CreateNode("LogInPanel");
        node->SetActive(false);
        panel = node->AddComponent<LogInPanel>();
        id = engine.CreateNode("Id", node)->AddComponent<InputField>();
        password = engine.CreateNode("Password", node)->AddComponent<InputField>();
        password->SetContentType(InputField::ContentType::Password);
        errorNode = engine.CreateNode("Error", node);
        errorNode->SetActive(false);
        errorLabel = engine.CreateNode("Text", errorNode)->AddComponent<Text>();
        view = engine.CreateNode("View", node)->AddComponent<Button>();
        panel->idInput = Handle<InputField>(id);
        panel->passwordInput = Handle<InputField>(password);
        panel->errorText = Handle<Text>(errorLabel);
        panel->errorObject = Handle<Node>(errorNode);
        panel->viewPassword = Handle<Button>(view);
        back = view->GetNode().AddComponent<Image>();
        icon = engine.CreateNode("Icon", &view->GetNode())->AddComponent<Image>();
        panel->viewPasswordIcon = Handle<Image>(icon);
        panel->passwordShownSprite = shown;
        panel->passwordHiddenSprite = hidden;
        panel->passwordShownButtonSprite = shownButton;
        panel->passwordHiddenButtonSprite = hiddenButton;
        id->SetText("typed before");
        password->SetText("typed before");
        node->SetActive(true);
    }

    Engine engine;
    LogInPanel* panel = nullptr;
    InputField* id = nullptr;
    InputField* password = nullptr;
    Node* errorNode = nullptr;
    Text* errorLabel = nullptr;
    Button* view = nullptr;
    Image* icon = nullptr;
    Image* back = nullptr;
    std::shared_ptr<const Sprite> shown = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> hidden = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> shownButton = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> hiddenButton = std::make_shared<Sprite>();
};

// SetUp has already enabled the panel, so only the outcome is left to check.
TEST_F(LogInPanelTest, EnablingEmptiesBothFields) {
    EXPECT_EQ(id->GetText(), "");
    EXPECT_EQ(password->GetText(), "");
    EXPECT_FALSE(panel->isViewPW);
}

TEST_F(LogInPanelTest, TheShowPasswordButtonFlipsBetweenPlainAndMaskedStartingWithPlain) {
    // Nothing to show: the field stays masked and the flag as it was.
    ASSERT_TRUE(view->Click());
    EXPECT_EQ(password->contentType, InputField::ContentType::Password);
    EXPECT_FALSE(panel->isViewPW);
    EXPECT_EQ(icon->sprite, hidden) << "the button shows the masked state from the start";

    password->SetText("pw12");
    struct Step {
        InputField::ContentType mode;
        bool isViewPW;
        std::string shown;
    };
    const std::vector<Step> steps = {
        {InputField::ContentType::Standard, true, "pw12"},
        {InputField::ContentType::Password, false, "●●●●"},
        {InputField::ContentType::Standard, true, "pw12"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(view->Click());
        EXPECT_EQ(password->contentType, steps[i].mode);
        EXPECT_EQ(panel->isViewPW, steps[i].isViewPW);
        EXPECT_EQ(password->DisplayText(), steps[i].shown);
        // The button's picture tells which state the password is in now, in the game's colours
        // (its own picture, not a tint over the blue one).
        EXPECT_EQ(icon->sprite, steps[i].isViewPW ? shown : hidden);
        EXPECT_EQ(back->sprite, steps[i].isViewPW ? shownButton : hiddenButton);
        EXPECT_EQ(back->color, Color::White());
    }
}

// The argument asks for masking while isViewPW tells whether the password is readable, so the flag
// ends up as the opposite of the argument.
TEST_F(LogInPanelTest, ViewPassWordMasksForTrueAndShowsForFalse) {
    password->SetText("secret");
    panel->ViewPassWord(true);
    EXPECT_EQ(password->contentType, InputField::ContentType::Password);
    EXPECT_FALSE(panel->isViewPW);
    panel->ViewPassWord(false);
    EXPECT_EQ(password->contentType, InputField::ContentType::Standard);
    EXPECT_TRUE(panel->isViewPW);
}

TEST_F(LogInPanelTest, TheServersErrorIsShownOnTheScreen) {
    panel->ErrorPopup("아이디 또는 비밀번호가 틀렸습니다.");
    EXPECT_EQ(errorLabel->GetText(), "아이디 또는 비밀번호가 틀렸습니다.");
    EXPECT_TRUE(errorNode->ActiveSelf());
    // A second error replaces the text while the node is already shown.
    panel->ErrorPopup("second");
    EXPECT_EQ(errorLabel->GetText(), "second");
    EXPECT_TRUE(errorNode->ActiveSelf());
    // Typing again in either field takes the error away.
    for (InputField* field : {id, password}) {
        // The error is raised anew for each field, because typing in the first one has already
        // hidden it.
        panel->ErrorPopup("again");
        // The added letter makes the new text differ from the one the field holds.
        field->SetText(field->GetText() + "x");
        EXPECT_FALSE(errorNode->ActiveSelf());
    }
}

// Calls the methods by name, as a button stored in a scene does, so renaming one of them breaks
// this test. The extra parentheses keep the commas inside the braces from being taken as separate
// macro arguments.
TEST_F(LogInPanelTest, ScenesCanBindTheExitAndShowPasswordButtons) {
    password->SetText("pw");
    EXPECT_TRUE((MethodBinding{Handle<Component>(panel), "ViewPassWord", {false}}.Invoke()));
    EXPECT_TRUE(panel->isViewPW);
    EXPECT_TRUE((MethodBinding{Handle<Component>(panel), "ErrorPopup", {"bound"}}.Invoke()));
    EXPECT_EQ(errorLabel->GetText(), "bound");
    // Checked before the call so that the quit request can be put down to GameExit.
    EXPECT_FALSE(engine.QuitRequested());
    // Without a window manager to ask in, the exit does not wait for an answer.
    EXPECT_TRUE((MethodBinding{Handle<Component>(panel), "GameExit", {}}.Invoke()));
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(LogInPanelTest, TabMovesBetweenTheFieldsAndEnterInEitherLogsIn) {
    Input* input = Input::Of(engine);
    ASSERT_NE(input, nullptr);
    auto press = [&](int key) {
        InputEvent e{InputEvent::Type::Key};
        e.key = key;
        input->Push(e);
        engine.Step(1.0f / 60);
    };
    id->ActivateInputField();
    press(KeyTab);
    EXPECT_TRUE(password->IsFocused());
    press(KeyTab);
    EXPECT_TRUE(id->IsFocused());

    // Enter sends the login the login button would (to a port nothing listens on).
    const std::string savedUrl = NetworkManager::serverUrl;
    std::vector<std::string> sent;
    NetworkManager::ResetState();
    NetworkManager::SetServerUrl("http://127.0.0.1:1");
    NetworkManager::OnRequestSent = [&](const std::string& path) { sent.push_back(path); };
    for (InputField* field : {id, password}) {
        // Only a login press starts a login; the first press's further attempts, which come back
        // as fast as the refused connections do, may add to `sent` but never set this again.
        NetworkManager::isLoginning = false;
        field->ActivateInputField();
        press(KeyEnter);
        EXPECT_FALSE(field->IsFocused());
        EXPECT_TRUE(NetworkManager::isLoginning);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), "game/login");
    }
    NetworkManager::ResetState();
    NetworkManager::SetServerUrl(savedUrl);
}

// The button is moved to another node before the screen is destroyed and therefore survives it,
// while the password field goes with the screen. The listener still attached to the button has to
// notice that its panel is gone. The password is filled first so that an empty field is not the
// reason why nothing happens.
TEST_F(LogInPanelTest, AShowPasswordButtonThatOutlivesTheScreenDoesNothing) {
    password->SetText("pw");
    Node* other = engine.CreateNode("Other");
    view->GetNode().SetParent(other);
    engine.DestroyImmediate(&panel->GetNode());
    EXPECT_TRUE(view->Click());
}

} // namespace
