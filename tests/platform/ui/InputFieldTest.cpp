// Text fields: focus by the pointer, typing and editing keys, masking, the character limit,
// Hangul composition from the IME, the caret, and the listeners.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTestScene.h"

using namespace Kavro;
using namespace Kavro::UiTest;

namespace {

class InputFieldTest : public UiScene {
protected:
    struct Field {
        Node* node;
        InputField* field;
        Text* text;
        Text* placeholder;
    };

    // A 400 x 60 field with a text child and a placeholder child.
    Field MakeField(const std::string& name, Vector2 anchored) {
        Field f;
        f.node = UiNode(name, nullptr, {400, 60}, anchored);
        f.node->AddComponent<Image>();
        f.field = f.node->AddComponent<InputField>();
        f.text = UiNode("Text", f.node, {380, 50})->AddComponent<Text>();
        f.text->alignment = TextAnchor::MiddleLeft;
        f.placeholder = UiNode("Placeholder", f.node, {380, 50})->AddComponent<Text>();
        f.placeholder->text = "아이디";
        f.field->textComponent = f.text;
        f.field->placeholder = f.placeholder;
        return f;
    }

    Field id = MakeField("Id", {0, 100});           // screen centre (960, 640)
    Field password = MakeField("Password", {0, 0}); // screen centre (960, 540)
    std::vector<std::string> changes, ends;

    void SetUp() override {
        id.field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        id.field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
        password.field->contentType = InputField::ContentType::Password;
        Step();
    }
    void Focus(const Field& f) { Tap(Centre(f)); }
    static Vector2 Centre(const Field& f) {
        auto c = f.node->GetComponent<RectTransform>()->WorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // Quads drawn by a field's text node after its text: the caret and the composition underline.
    std::vector<const DrawCommand*> Quads(const Field& f) const {
        std::vector<const DrawCommand*> out;
        for (const DrawCommand& c : render->Frame().commands)
            if (c.nodeId == f.text->GetNode().InstanceId() && c.kind == DrawCommand::Kind::Triangles)
                out.push_back(&c);
        return out;
    }
    std::string Drawn(const Field& f) const {
        std::string s;
        for (const DrawCommand& c : render->Frame().commands)
            if (c.nodeId == f.text->GetNode().InstanceId() && c.kind == DrawCommand::Kind::Text) s += c.text;
        return s;
    }
};

TEST_F(InputFieldTest, FocusFollowsPresses) {
    EXPECT_EQ(InputField::Focused(), nullptr);
    Focus(id);
    EXPECT_EQ(InputField::Focused(), id.field);
    Focus(password);
    EXPECT_EQ(InputField::Focused(), password.field);
    EXPECT_EQ(ends, std::vector<std::string>{""}); // leaving the id field ends its edit
    Focus(id);
    Tap({200, 200}); // a press on nothing
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_EQ(ends.size(), 2u);

    // A field that cannot be used takes no focus; hiding the focused one drops it.
    id.field->interactable = false;
    Focus(id);
    EXPECT_EQ(InputField::Focused(), nullptr);
    id.field->interactable = true;
    Focus(id);
    id.node->SetActive(false);
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(InputFieldTest, TypingAndEditingKeys) {
    Focus(id);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string text;
        int caret;
    };
    const std::vector<Case> cases = {
        {"typing one character per event", [&] { TypeText("a"), TypeText("b"), TypeText("c"); }, "abc", 3},
        {"backspace deletes one character", [&] { PressKey(KeyBackspace); }, "ab", 2},
        {"home and insert", [&] { PressKey(KeyHome), TypeText("X"); }, "Xab", 1},
        {"right, then delete", [&] { PressKey(KeyRight), PressKey(KeyDelete); }, "Xa", 2},
        {"end and a Hangul syllable", [&] { PressKey(KeyEnd), TypeText("한"); }, "Xa한", 3},
        {"backspace removes the whole syllable", [&] { PressKey(KeyBackspace); }, "Xa", 2},
        {"left past the start stays at 0", [&] { PressKey(KeyLeft), PressKey(KeyLeft), PressKey(KeyLeft); },
         "Xa", 0},
        {"backspace at the start does nothing", [&] { PressKey(KeyBackspace); }, "Xa", 0},
        {"control characters are dropped, markup is text",
         [&] { PressKey(KeyEnd), TypeText("\t<color=red>\n"); }, "Xa<color=red>", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        Step();
        EXPECT_EQ(id.field->GetText(), c.text);
        EXPECT_EQ(id.field->CaretPosition(), c.caret);
    }
    EXPECT_EQ(Drawn(id), "Xa<color=red>");
    EXPECT_EQ(changes,
              (std::vector<std::string>{"a", "ab", "abc", "ab", "Xab", "Xa", "Xa한", "Xa", "Xa<color=red>"}));

    // Keys and text reach only the focused field.
    Tap({200, 200});
    TypeText("zz");
    Step();
    EXPECT_EQ(id.field->GetText(), "Xa<color=red>");
}

TEST_F(InputFieldTest, EnterEndsTheEditOnceAndSubmitsIt) {
    std::vector<std::string> submits;
    id.field->onSubmit.AddListener([&](const std::string& s) { submits.push_back(s); });
    Focus(id);
    TypeText("pupil01");
    PressKey(KeyEnter);
    Step();
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_EQ(ends, std::vector<std::string>{"pupil01"});
    EXPECT_EQ(submits, std::vector<std::string>{"pupil01"});
    // Losing the focus otherwise ends an edit without submitting it.
    Focus(id);
    Tap({200, 200});
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(submits.size(), 1u);
}

// A button that keeps the keyboard with the field (the show-password button) leaves the focus
// where it was, so what is typed next still goes into the field; any other button takes it.
TEST_F(InputFieldTest, AButtonThatKeepsTheInputFocusLeavesTheFieldFocused) {
    Node* keeping = UiNode("Eye", nullptr, {120, 120}, {500, 0});
    keeping->AddComponent<Image>();
    Button* eye = keeping->AddComponent<Button>();
    eye->keepsInputFocus = true;
    int clicks = 0;
    eye->AddListener([&] { ++clicks; });
    Node* plain = UiNode("Other", nullptr, {120, 120}, {-500, 0});
    plain->AddComponent<Image>();
    plain->AddComponent<Button>();
    Step();

    Focus(password);
    TypeText("ab");
    Tap({960 + 500, 540});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(InputField::Focused(), password.field);
    TypeText("c");
    Step();
    EXPECT_EQ(password.field->GetText(), "abc") << "nothing typed around the press is lost";
    Tap({960 - 500, 540});
    EXPECT_EQ(InputField::Focused(), nullptr);
}

TEST_F(InputFieldTest, PasswordsAreMaskedPerCharacter) {
    Focus(password);
    TypeText("ab한1");
    Step();
    EXPECT_EQ(password.field->GetText(), "ab한1");
    EXPECT_EQ(password.text->text, "●●●●");
    EXPECT_EQ(Drawn(password), "●●●●");
    password.field->asteriskChar = "*";
    Step();
    EXPECT_EQ(Drawn(password), "****");
    // Shown in plain, as the show-password button does.
    password.field->SetContentType(InputField::ContentType::Standard);
    EXPECT_EQ(password.text->text, "ab한1");
}

TEST_F(InputFieldTest, CharacterLimitCountsCharacters) {
    id.field->characterLimit = 4;
    Focus(id);
    TypeText("가나다라마바");
    Step();
    EXPECT_EQ(id.field->GetText(), "가나다라");
    TypeText("x");
    Step();
    EXPECT_EQ(id.field->GetText(), "가나다라");
    id.field->SetText("123456");
    EXPECT_EQ(id.field->GetText(), "1234");
}

TEST_F(InputFieldTest, HangulCompositionIsShownUntilCommitted) {
    Focus(id);
    TypeText("a");
    Step();
    for (const char* composing : {"ㅎ", "하", "한"}) {
        SCOPED_TRACE(composing);
        Compose(composing);
        Step();
        EXPECT_EQ(id.field->GetText(), "a");
        EXPECT_EQ(id.field->Composition(), composing);
        EXPECT_EQ(Drawn(id), std::string("a") + composing);
        // The composition is underlined from its first character to its last.
        float from = id.text->CharacterPosition(1).x, to = id.text->CharacterPosition(2).x;
        bool underlined = false;
        for (const DrawCommand* q : Quads(id)) {
            float w = q->vertices[1].position.x - q->vertices[0].position.x;
            underlined |= std::abs(w - (to - from)) < 0.01f;
        }
        EXPECT_TRUE(underlined);
    }
    // Editing keys belong to the IME while it composes.
    PressKey(KeyBackspace);
    Step();
    EXPECT_EQ(id.field->GetText(), "a");
    TypeText("한");
    Step();
    EXPECT_EQ(id.field->GetText(), "a한");
    EXPECT_EQ(id.field->Composition(), "");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "a한"}));

    // A composition cleared by an empty one disappears; the placeholder comes back when empty.
    id.field->SetText("");
    Compose("ㄱ");
    Step();
    EXPECT_FALSE(id.placeholder->Enabled());
    Compose("");
    Step();
    EXPECT_EQ(Drawn(id), "");
    EXPECT_EQ(id.field->GetText(), "");
    EXPECT_TRUE(id.placeholder->Enabled());
    // Losing focus drops a composition that was never committed.
    Compose("ㄴ");
    Step();
    Tap({200, 200});
    EXPECT_EQ(id.field->Composition(), "");
    EXPECT_EQ(id.field->GetText(), "");
}

TEST_F(InputFieldTest, TheCaretBlinksOnUnscaledTime) {
    engine.SetTimeScale(0); // a paused match does not freeze the caret
    Focus(id);
    TypeText("가나");
    Step();
    auto caret = [&]() -> const DrawCommand* {
        auto quads = Quads(id);
        return quads.empty() ? nullptr : quads.back();
    };
    ASSERT_NE(caret(), nullptr);
    // A thin quad just after the last character.
    const DrawCommand* q = caret();
    float x = (q->vertices[0].position.x + q->vertices[1].position.x) / 2;
    EXPECT_NEAR(x, id.text->LayoutToDrawPoint(id.text->CharacterPosition(2)).x, 0.01f);
    EXPECT_NEAR(q->vertices[1].position.x - q->vertices[0].position.x, id.field->caretWidth, 1e-3);
    RectF ime = id.field->CaretDrawRect();
    EXPECT_NEAR(ime.x + ime.width / 2, x, 0.01f);

    // 0.85 blinks a second: shown for the first ~0.59 s after typing, then hidden.
    Step(40);
    EXPECT_EQ(caret(), nullptr);
    Step(32);
    EXPECT_NE(caret(), nullptr);
    // Typing shows it at once again.
    Step(40);
    TypeText("다");
    Step();
    EXPECT_NE(caret(), nullptr);
    // No caret without focus.
    Tap({200, 200});
    EXPECT_EQ(caret(), nullptr);
}

TEST_F(InputFieldTest, LongTextScrollsToKeepTheCaretInside) {
    Focus(id);
    TypeText("가나다라마바사아자차카타파하가나다라마바사아자차");
    Step();
    RectF ime = id.field->CaretDrawRect();
    // The text rectangle spans draw x 770..1150.
    EXPECT_GE(ime.x, 770 - 2);
    EXPECT_LE(ime.x + ime.width, 1150 + 2);
    for (const DrawCommand& c : render->Frame().commands)
        if (c.nodeId == id.text->GetNode().InstanceId()) {
            ASSERT_TRUE(c.clip.has_value());
            EXPECT_FLOAT_EQ(c.clip->x, 770);
        }
    PressKey(KeyHome);
    Step();
    EXPECT_NEAR(id.field->CaretDrawRect().x + id.field->caretWidth / 2, 770, 0.01f);
}

TEST_F(InputFieldTest, RegisteredWithItsFields) {
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.InputField");
    ASSERT_NE(type, nullptr);
    for (const char* field :
         {"text", "textComponent", "placeholder", "contentType", "characterLimit", "asteriskChar"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
    // Set from a scene: no listener hears it.
    type->FindField("text")->set(id.field, std::any(std::string("guest")));
    EXPECT_EQ(id.field->GetText(), "guest");
    EXPECT_TRUE(changes.empty());
}

} // namespace
