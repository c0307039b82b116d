/*
 * Draws a text element in stages: markup is parsed into characters, these are laid out into lines
 * and runs, and Populate turns the runs into draw commands. The first two results are cached and
 * refreshed on demand by comparing the current fields with copies from the last pass, so the
 * public fields can change without any notification. Colour, scroll and the visible count stay
 * outside the layout key and are applied afterwards.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Utf8.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(TextAnchor, "Kavro.TextAnchor")
    .EnumMember("UpperLeft", TextAnchor::UpperLeft)
    .EnumMember("UpperCenter", TextAnchor::UpperCenter)
    .EnumMember("UpperRight", TextAnchor::UpperRight)
    .EnumMember("MiddleLeft", TextAnchor::MiddleLeft)
    .EnumMember("MiddleCenter", TextAnchor::MiddleCenter)
    .EnumMember("MiddleRight", TextAnchor::MiddleRight)
    .EnumMember("LowerLeft", TextAnchor::LowerLeft)
    .EnumMember("LowerCenter", TextAnchor::LowerCenter)
    .EnumMember("LowerRight", TextAnchor::LowerRight);
KAVRO_REGISTER_TYPE(Text, "Kavro.Text")
    .Base<Graphic>()
    .Field("text", &Text::text)
    .Field("font", &Text::font)
    .Field("fontSize", &Text::fontSize)
    .Field("alignment", &Text::alignment)
    .Field("lineSpacing", &Text::lineSpacing)
    .Field("richText", &Text::richText)
    .Field("wrap", &Text::wrap)
    .Field("colorNames", &Text::colorNames);

namespace {

const std::string& EffectiveFont(const std::string& font) {
    static const std::string fallback = kDefaultFont;
    return font.empty() ? fallback : font;
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

} // namespace

Text::Text() {
    color = Color{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};
}

void Text::ParseIfNeeded() const {
    if (parsed_ && parsedText_ == text && parsedRich_ == richText && parsedNames_ == colorNames) return;
    chars_ = RichText::Parse(text, richText, colorNames.empty() ? nullptr : &colorNames);
    parsedText_ = text;
    parsedRich_ = richText;
    parsedNames_ = colorNames;
    parsed_ = true;
}

const std::vector<StyledChar>& Text::Characters() const {
    ParseIfNeeded();
    return chars_;
}

int Text::CharacterCount() const {
    return static_cast<int>(Characters().size());
}

void Text::SetVisibleCharacters(int count) {
    // A count that covers the whole text is stored as -1, so text set later is shown in full; a
    // smaller count is kept as it is when the text changes.
    visible_ = count < 0 || count >= CharacterCount() ? -1 : count;
}

// Must hold every input of line breaking and measuring: one left out would keep a stale layout
// after it changes. Without a RectTransform the size stays 0, which turns wrapping off.
Text::LayoutKey Text::CurrentKey() const {
    LayoutKey k;
    k.text = text;
    k.font = EffectiveFont(font);
    k.fontSize = std::max(fontSize, 1);
    k.alignment = alignment;
    k.lineSpacing = lineSpacing;
    k.colorNames = colorNames;
    if (auto* rt = GetNode().GetComponent<RectTransform>()) {
        RectF r = rt->Rect();
        k.width = r.width;
        k.height = r.height;
    }
    k.richText = richText;
    k.wrap = wrap;
    k.fontGeneration = FontEngine::Generation();
    return k;
}

const TextLayout& Text::GetLayout() const {
    LayoutKey key = CurrentKey();
    if (!laidOut_ || !(key == layoutKey_)) {
        TextLayoutSettings s;
        s.font = key.font;
        s.fontSize = key.fontSize;
        s.alignment = key.alignment;
        s.lineSpacing = key.lineSpacing;
        s.wrap = key.wrap;
        s.width = key.width;
        s.height = key.height;
        layout_ = TextLayout::Build(Characters(), s, FontEngine::Current());
        // The key is moved away only after the settings were copied from it. Callers get a
        // reference to this cache, so a later rebuild overwrites what they hold.
        layoutKey_ = std::move(key);
        laidOut_ = true;
    }
    // Untagged runs follow the element's colour, which may change every frame (fades) without
    // the text being measured again.
    for (TextLine& line : layout_.lines)
        for (TextRun& run : line.runs)
            if (!run.tagged) run.color = color;
    return layout_;
}

Vector2 Text::CharacterPosition(int index) const {
    const TextLayout& layout = GetLayout();
    const auto& chars = Characters();
    index = std::clamp(index, 0, static_cast<int>(chars.size()));
    for (const TextLine& line : layout.lines) {
        int end = line.firstChar + line.charCount;
        // An index equal to the end stays on this line: for "ab", a line break and "cd", index 2
        // is after "b" and 3 is before "c".
        if (index > end) continue;
        // Spaces dropped at a wrap belong to no line; an index among them is raised to the next
        // line's first character, giving an empty prefix and that line's left edge.
        int upTo = std::max(index, line.firstChar);
        std::string prefix;
        for (int i = line.firstChar; i < upTo; ++i)
            Utf8::Append(prefix, chars[i].code);
        float x = line.x + FontEngine::Current().Advance(EffectiveFont(font), std::max(fontSize, 1), prefix);
        return {x, line.y};
    }
    const TextLine& last = layout.lines.back();
    return {last.x + last.width, last.y};
}

Color Text::RunColor(const TextRun& run) const {
    // A tag sets the hue; the element's alpha still fades tagged parts with the rest.
    Color c = run.tagged ? Color{run.color.r, run.color.g, run.color.b, run.color.a * color.a} : color;
    // With a tag alpha of 0.5 and an element alpha of 0.5, c.a is 0.25 here, before the tint.
    Color t = Tint();
    return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
}

Vector2 Text::LayoutToDrawPoint(Vector2 p) const {
    auto* rt = GetNode().GetComponent<RectTransform>();
    RectF r = rt ? rt->Rect() : RectF{};
    // Layout y runs down but the rectangle's runs up: with r.y = -50 and a height of 100, p.y = 30
    // becomes local y 20.
    Vector3 w = GetTransform().TransformPoint({r.x + p.x - scrollX_, r.y + r.height - p.y, 0});
    return ScreenToDrawPoint({w.x, w.y});
}

void Text::Populate(DrawContext& ctx) {
    Vector2 screen[4], draw[4];
    RectCorners(screen, draw);
    const TextLayout& layout = GetLayout();
    RectF r = GetRectTransform().Rect();
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    auto toDraw = [&](float x, float y) {
        Vector3 w = m.MultiplyPoint({r.x + x - scrollX_, r.y + r.height - y, 0});
        return ScreenToDrawPoint({w.x, w.y});
    };
    std::optional<RectF> clip;
    if (clip_) {
        // The clip is the upright box around the four corners, so for a tilted node it is larger
        // than the rectangle itself.
        float x0 = draw[0].x, x1 = draw[0].x, y0 = draw[0].y, y1 = draw[0].y;
        for (const Vector2& p : draw) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        clip = RectF{x0, y0, x1 - x0, y1 - y0};
    }
    float scale = std::fabs(GetTransform().LossyScale().y);
    // Text is drawn at the scaled size while the layout stays unscaled: size 36 at scale 0.5 gives
    // 18. A size that rounds to 0 draws nothing, decorations included.
    int drawSize = fontSize > 0 ? static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)) : 0;
    int visible = visible_ < 0 ? layout.characterCount : visible_;
    if (drawSize >= 1) {
        for (const TextLine& line : layout.lines)
            for (const TextRun& run : line.runs) {
                // With 7 visible, a run starting at 5 with 4 characters shows 2; one starting at 8
                // gives -1, clamped to 0.
                int shown = std::clamp(visible - run.firstChar, 0, run.charCount);
                if (shown == 0) continue;
                std::string_view drawn = Utf8::Prefix(run.text, static_cast<std::size_t>(shown));
                if (IsBlank(drawn)) continue;
                Color c = RunColor(run);
                c.a *= ctx.alpha;
                if (c.a <= 0) continue;
                DrawCommand& cmd = ctx.list.Add();
                cmd.kind = DrawCommand::Kind::Text;
                cmd.text = std::string(drawn);
                cmd.font = EffectiveFont(font);
                cmd.fontSize = drawSize;
                cmd.color = c;
                cmd.position = toDraw(run.x, line.y);
                cmd.clip = clip;
                ctx.Tag(GetNode());
            }
        // Added after the runs so that they lie over the text; they take the context's alpha but
        // not the element's colour or tint.
        for (const TextDecoration& d : decorations_) {
            Color c = d.color;
            c.a *= ctx.alpha;
            if (c.a <= 0) continue;
            const RectF& q = d.rect;
            Vector2 corners[4] = {toDraw(q.x, q.y), toDraw(q.x + q.width, q.y),
                                  toDraw(q.x + q.width, q.y + q.height), toDraw(q.x, q.y + q.height)};
            ctx.list.AddQuad(nullptr, corners, {0, 0}, {1, 1}, c).clip = clip;
            ctx.Tag(GetNode());
        }
    }
    // Reached even when nothing was drawn, so hit testing does not depend on there being visible
    // text.
    AddHitTarget(ctx, screen);
}

} // namespace Kavro
