/*
 * Builds the demo scene in code: a camera, a canvas with a title, a status line and a button, and
 * a chime synthesized in memory. A click runs the button's listener, which plays the chime and
 * rewrites the status line with a running count. The camera and canvas come first because the
 * head-up displays, built after them, need both.
 */
#include "DemoScene.h"

#include "DemoHud.h"
#include "DemoWindows.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro {

namespace {

// A short two-note chime as a 16-bit mono WAV, so the demo needs no files.
std::vector<std::uint8_t> ChimeWav() {
    constexpr int rate = 22050;
    // 8820 samples, or 0.4 seconds; at two bytes each the data takes 17640 bytes.
    constexpr int samples = rate * 2 / 5;
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + samples * 2);
    // Writes the low byte first, as WAV requires, whatever the machine's own order: 22050 (0x5622)
    // goes out as 22 56 00 00.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own eight-byte tag and size: 17676 of 17684 bytes.
    put32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        double t = static_cast<double>(i) / rate;
        double fade = 1.0 - static_cast<double>(i) / samples;
        // Both notes sound at once, and the fade takes them down to almost nothing at the last
        // sample, so the end does not click. Two sines at 0.3 reach at most 0.6, about 19660 after
        // scaling, which fits 16 bits.
        double v =
            0.3 * fade *
            (std::sin(2 * std::numbers::pi * 659.25 * t) + std::sin(2 * std::numbers::pi * 987.77 * t));
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
    }
    return wav;
}

RectTransform* Place(Engine& engine, const char* name, Node* parent, Vector2 size, Vector2 position) {
    RectTransform* rt = engine.CreateNode(name, parent)->AddComponent<RectTransform>();
    // Anchors and pivot all sit in the middle, so `position` is the offset from the parent's
    // centre: the button, 200 high at y -100, spans -200 to 0.
    rt->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    return rt;
}

Text* Label(Engine& engine, const char* name, Node* parent, Vector2 size, Vector2 position, std::string text,
            int fontSize, Color color) {
    Text* t = Place(engine, name, parent, size, position)->GetNode().AddComponent<Text>();
    t->text = std::move(text);
    t->font = kDefaultBoldFont;
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

} // namespace

void DemoScene::Build(Engine& engine) {
    Camera* camera = engine.CreateNode("Main Camera")->AddComponent<Camera>();
    camera->backgroundColor = {0.12f, 0.17f, 0.29f, 1};

    Node* canvas = engine.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Label(engine, "Title", canvas, {1600, 180}, {0, 280}, "안녕하세요! 한글 놀이", 110, Color::White());
    Text* status =
        Label(engine, "Status", canvas, {1400, 120}, {0, -380}, "단추를 눌러 보세요", 64, {1, 0.9f, 0.6f, 1});

    RectTransform* buttonRect = Place(engine, "Button", canvas, {560, 200}, {0, -100});
    Node* buttonNode = &buttonRect->GetNode();
    buttonNode->AddComponent<Image>()->color = {1, 0.55f, 0.1f, 1};
    auto* source = buttonNode->AddComponent<AudioSource>();
    source->clip = AudioClip::FromBytes(ChimeWav(), "Sound/Etc/Chime");
    Button* button = buttonNode->AddComponent<Button>();
    Label(engine, "Label", buttonNode, {560, 200}, {0, 0}, "눌러요", 80, {0.15f, 0.1f, 0.05f, 1});

    int clicks = 0;
    Handle<Text> statusHandle(status);
    Handle<AudioSource> sourceHandle(source);
    // The count lives in the closure, hence `mutable`; the local `clicks` stays 0. The handles are
    // looked up at every click, so a component that is gone is skipped.
    button->AddListener([statusHandle, sourceHandle, clicks]() mutable {
        ++clicks;
        if (AudioSource* s = sourceHandle.Get()) s->PlayOneShot(s->clip);
        if (Text* t = statusHandle.Get()) t->SetText("잘했어요! " + std::to_string(clicks) + "번 눌렀어요");
    });
    DemoHud::Build(engine);
    DemoWindows::Build(engine);
}

} // namespace Kavro
