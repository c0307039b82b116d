// A headless user-interface scene for tests: engine, input, UI event routing and rendering,
// one root canvas, the real Korean font metrics, and helpers to place nodes and use the pointer.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/core/Engine.h"
#include "platform/core/Utf8.h"
#include "platform/input/Input.h"
#include "platform/render/FontEngine.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro::UiTest {

class UiScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fonts_ = std::make_shared<SdlTtfFontEngine>();
        previousFonts_ = FontEngine::Install(fonts_);
    }
    static void TearDownTestSuite() {
        FontEngine::Install(previousFonts_);
        previousFonts_.reset();
        fonts_.reset();
    }

    Engine engine;
    Input* input = engine.AddSystem(std::make_unique<Input>());
    UIEventSystem* ui = engine.AddSystem(std::make_unique<UIEventSystem>());
    RenderSystem* render = engine.AddSystem(std::make_unique<RenderSystem>());
    HeadlessBackend backend{engine};
    Node* canvasNode = [this] {
        Node* n = engine.CreateNode("Canvas");
        n->AddComponent<Canvas>();
        return n;
    }();

    static SdlTtfFontEngine& Fonts() { return *fonts_; }

    // A node with a rectangle of `size` whose centre is `anchored` from its parent's centre.
    Node* UiNode(const std::string& name, Node* parent, Vector2 size, Vector2 anchored = {0, 0}) {
        Node* n = engine.CreateNode(name, parent ? parent : canvasNode);
        n->AddComponent<RectTransform>()->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, anchored);
        return n;
    }

    void Push(InputEvent::Type type, Vector2 at = {}) {
        InputEvent e;
        e.type = type;
        e.position = at;
        input->Push(e);
    }
    void Down(Vector2 at) { Push(InputEvent::Type::PointerDown, at); }
    void Up(Vector2 at) { Push(InputEvent::Type::PointerUp, at); }
    void Move(Vector2 at) { Push(InputEvent::Type::PointerMove, at); }
    void TypeText(const std::string& text) {
        InputEvent e;
        e.type = InputEvent::Type::TextInput;
        e.text = text;
        input->Push(e);
    }
    void Compose(const std::string& text, int cursor = -1) {
        InputEvent e;
        e.type = InputEvent::Type::TextEditing;
        e.text = text;
        e.cursor = cursor < 0 ? static_cast<int>(Utf8::Length(text)) : cursor;
        input->Push(e);
    }
    void PressKey(int key) {
        InputEvent e;
        e.type = InputEvent::Type::Key;
        e.key = key;
        input->Push(e);
    }
    // Down and up at one point, a frame apart.
    void Tap(Vector2 at) {
        Down(at);
        Step();
        Up(at);
        Step();
    }
    void Step(int frames = 1) { backend.StepFrames(frames); }

private:
    static inline std::shared_ptr<SdlTtfFontEngine> fonts_;
    static inline std::shared_ptr<FontEngine> previousFonts_;
};

// Screen points (bottom-left origin) of the reference screen's centre.
inline constexpr Vector2 kCentre{960, 540};

} // namespace Kavro::UiTest
