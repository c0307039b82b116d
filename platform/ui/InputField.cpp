/*
 * Keeps one line of text as code points with a caret index, and shows it through a separate text
 * element. Every change of the stored characters goes through Edit, which rebuilds the UTF-8 copy,
 * places the caret, refreshes the label and then notifies. Text being composed stays outside the
 * stored characters and is joined in only for display. One shared handle names the focused field,
 * and input events act only on that field.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(InputField::ContentType, "Kavro.InputField.ContentType")
    .EnumMember("Standard", InputField::ContentType::Standard)
    .EnumMember("Password", InputField::ContentType::Password);
// "text" is a property rather than a field so that a loaded value is filtered and sets the
// characters, the UTF-8 copy and the caret together, without calling onValueChanged.
KAVRO_REGISTER_TYPE(InputField, "Kavro.InputField")
    .Base<Component>()
    .Field("interactable", &InputField::interactable)
    .Property("text", &InputField::GetText, &InputField::SetTextWithoutNotify)
    .Field("textComponent", &InputField::textComponent)
    .Field("placeholder", &InputField::placeholder)
    .Field("contentType", &InputField::contentType)
    .Field("characterLimit", &InputField::characterLimit)
    .Field("asteriskChar", &InputField::asteriskChar)
    .Field("caretBlinkRate", &InputField::caretBlinkRate)
    .Field("caretWidth", &InputField::caretWidth);

namespace {

// Empty when no field has the keyboard. Only ActivateInputField sets it; DeactivateInputField and
// OnDisable clear it after checking that it names their own field.
Handle<InputField> s_focused;

// A one-line field keeps no line breaks, tabs or other control characters.
std::u32string Clean(std::string_view utf8) {
    std::u32string out;
    for (char32_t c : Utf8::Decode(utf8))
        if (c >= 0x20 && c != 0x7F) out.push_back(c);
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
        Utf8::Append(out, c);
    return out;
}

// A negative limit counts as no limit, the same as 0.
int LimitOf(int characterLimit) {
    return characterLimit > 0 ? characterLimit : 0;
}

} // namespace

InputField* InputField::Focused() {
    return s_focused.Get();
}

bool InputField::IsFocused() const {
    return s_focused.Get() == this;
}

bool InputField::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetNode());
}

void InputField::SetTextWithoutNotify(std::string value) {
    std::u32string chars = Clean(value);
    // The limit counts code points, not bytes, so the cut cannot split a UTF-8 sequence.
    if (int limit = LimitOf(characterLimit); limit > 0 && static_cast<int>(chars.size()) > limit)
        chars.resize(limit);
    composition_.clear();
    compositionCursor_ = 0;
    Edit(std::move(chars), -1, false);
}

void InputField::SetText(std::string value) {
    std::u32string chars = Clean(value);
    if (int limit = LimitOf(characterLimit); limit > 0 && static_cast<int>(chars.size()) > limit)
        chars.resize(limit);
    composition_.clear();
    compositionCursor_ = 0;
    Edit(std::move(chars), -1, true);
}

void InputField::SetContentType(ContentType type) {
    contentType = type;
    UpdateLabel();
}

void InputField::ForceLabelUpdate() {
    UpdateLabel();
}

std::u32string InputField::Shown(const std::u32string& chars) const {
    if (contentType != ContentType::Password) return chars;
    // Only the first character of asteriskChar is used, and an empty one falls back to '*'. One
    // mask character per typed character keeps caret indices valid in the masked text.
    auto mask = Utf8::Decode(asteriskChar);
    return std::u32string(chars.size(), mask.empty() ? U'*' : mask.front());
}

std::u32string InputField::CompositionChars() const {
    return Clean(composition_);
}

std::string InputField::DisplayText() const {
    std::u32string before = chars_.substr(0, caret_), after = chars_.substr(caret_);
    return Encode(Shown(before) + Shown(CompositionChars()) + Shown(after));
}

void InputField::Edit(std::u32string updated, int caret, bool notify) {
    // Compared before the move overwrites chars_. Caret keys pass the same characters, so they
    // move the caret and redraw without an onValueChanged call.
    bool changed = updated != chars_;
    chars_ = std::move(updated);
    text_ = Encode(chars_);
    int size = static_cast<int>(chars_.size());
    // A negative caret asks for the end of the text; other values are clamped to it.
    caret_ = caret < 0 ? size : std::clamp(caret, 0, size);
    RestartBlink();
    UpdateLabel();
    // Notified last, so a handler finds the new text, caret and label already in place.
    if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::Insert(const std::string& committed) {
    std::u32string add = Clean(committed);
    if (int limit = LimitOf(characterLimit); limit > 0) {
        // With limit 5 and 3 characters held, 2 more fit. If the limit was lowered below the
        // current length, room is 0 rather than negative, and nothing is inserted.
        int room = std::max(0, limit - static_cast<int>(chars_.size()));
        if (static_cast<int>(add.size()) > room) add.resize(room);
    }
    std::u32string updated = chars_;
    updated.insert(static_cast<std::size_t>(caret_), add);
    Edit(std::move(updated), caret_ + static_cast<int>(add.size()));
}

void InputField::ProcessEvent(const InputEvent& e) {
    if (!IsFocused() || !IsInteractable()) return;
    switch (e.type) {
    case InputEvent::Type::TextInput:
        // The committed text takes the place of whatever was being composed.
        composition_.clear();
        compositionCursor_ = 0;
        Insert(e.text);
        break;
    case InputEvent::Type::TextEditing:
        composition_ = e.text;
        // Clamped to the filtered composition, which can be shorter than the event's text because
        // control characters are dropped.
        compositionCursor_ = std::clamp(e.cursor, 0, static_cast<int>(CompositionChars().size()));
        RestartBlink();
        UpdateLabel();
        break;
    case InputEvent::Type::Key: {
        if (e.key == KeyEnter) {
            if (!composition_.empty()) break; // the IME commits first
            // Focus is released before onSubmit runs, so a handler can activate this field again
            // or move on to another.
            DeactivateInputField();
            onSubmit.Invoke(text_);
            break;
        }
        // While the IME composes, it owns the editing keys: a Backspace shortens the syllable
        // being composed (and arrives as a new composition), not the committed text.
        if (!composition_.empty()) break;
        std::u32string updated = chars_;
        int caret = caret_, size = static_cast<int>(chars_.size());
        switch (e.key) {
        case KeyBackspace:
            if (caret > 0) updated.erase(static_cast<std::size_t>(--caret), 1);
            break;
        case KeyDelete:
            if (caret < size) updated.erase(static_cast<std::size_t>(caret), 1);
            break;
        case KeyLeft:
            caret = std::max(0, caret - 1);
            break;
        case KeyRight:
            caret = std::min(size, caret + 1);
            break;
        case KeyHome:
            caret = 0;
            break;
        case KeyEnd:
            caret = size;
            break;
        default:
            // Other keys skip Edit, so they do not restart the blink.
            return;
        }
        Edit(std::move(updated), caret);
        break;
    }
    default:
        break;
    }
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || IsFocused()) return;
    // The previous field must end its edit while the handle still names it; once the handle is
    // overwritten its own focus check would return early, and its onEndEdit would not run.
    if (InputField* other = s_focused.Get()) other->DeactivateInputField();
    s_focused = this;
    composition_.clear();
    compositionCursor_ = 0;
    caret_ = static_cast<int>(chars_.size());
    RestartBlink();
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (!IsFocused()) return;
    // Cleared before the label is rebuilt, so the caret disappears, and before onEndEdit, so a
    // handler may give focus to another field.
    s_focused.Reset();
    composition_.clear();
    compositionCursor_ = 0;
    UpdateLabel();
    onEndEdit.Invoke(text_);
}

void InputField::RestartBlink() {
    // Restarting the phase puts the caret in the visible half of its period right after an edit or
    // caret move.
    if (Engine* engine = Engine::Current()) blinkStart_ = engine->GetTime().unscaledTime;
}

void InputField::UpdateLabel() {
    // The placeholder hides as soon as composing starts, though the stored text is still empty.
    if (Graphic* p = placeholder.Get()) p->SetEnabled(chars_.empty() && composition_.empty());
    ::Kavro::Text* t = textComponent.Get();
    if (!t) return;
    t->richText = false; // typed angle brackets are text, not markup
    t->wrap = false;
    t->SetClipToRect(true);
    t->text = DisplayText();

    std::vector<TextDecoration> decorations;
    const TextLayout& layout = t->GetLayout();
    int compositionLength = static_cast<int>(CompositionChars().size());
    // Index into the displayed text: caret 3 with the composition cursor at 1 gives position 4.
    Vector2 caretAt = t->CharacterPosition(caret_ + compositionCursor_);

    // Keep the caret inside the rectangle when the text is wider than it.
    float view = 0;
    if (auto* rt = t->GetNode().GetComponent<RectTransform>()) view = rt->Rect().width;
    float scroll = t->ScrollX();
    const TextLine& line = layout.lines.front();
    if (line.width <= view || view <= 0)
        scroll = 0;
    else {
        // With a view of 200 and a line of 300, a caret at 250 moves the scroll from 0 to 50; a
        // caret then moved to 30 brings it back to 30.
        if (caretAt.x - scroll > view) scroll = caretAt.x - view;
        if (caretAt.x - scroll < 0) scroll = caretAt.x;
        // When the line gets shorter, this pulls the scroll back so that no empty space is left
        // past its end.
        scroll = std::clamp(scroll, 0.0f, std::max(0.0f, line.x + line.width - view));
    }
    t->SetScrollX(scroll);

    float lineHeight = layout.lineHeight;
    if (compositionLength > 0) {
        Vector2 from = t->CharacterPosition(caret_), to = t->CharacterPosition(caret_ + compositionLength);
        // One pixel per 18 of font size, at least one: size 36 gives 2.
        float thickness = std::max(1.0f, std::round(static_cast<float>(t->fontSize) / 18.0f));
        decorations.push_back(
            {{from.x, from.y + layout.ascent + thickness, to.x - from.x, thickness}, t->color});
    }
    bool caretShown = false;
    if (IsFocused() && IsInteractable()) {
        caretShown = true;
        if (caretBlinkRate > 0) {
            double period = 1.0 / caretBlinkRate;
            double now = Engine::Current() ? Engine::Current()->GetTime().unscaledTime : 0;
            // Shown for the first half of each period: a rate of 2 gives 0.5 seconds, with the
            // caret visible for the first 0.25.
            caretShown = std::fmod(std::max(0.0, now - blinkStart_), period) < period / 2;
        }
    }
    if (caretShown)
        decorations.push_back({{caretAt.x - caretWidth / 2, caretAt.y, caretWidth, lineHeight}, t->color});
    t->SetDecorations(std::move(decorations));
}

RectF InputField::CaretDrawRect() const {
    const ::Kavro::Text* t = textComponent.Get();
    if (!t) return {};
    Vector2 at = t->CharacterPosition(caret_ + compositionCursor_);
    float lineHeight = t->GetLayout().lineHeight;
    Vector2 top = t->LayoutToDrawPoint(at), bottom = t->LayoutToDrawPoint({at.x, at.y + lineHeight});
    float width = std::max(caretWidth, 1.0f);
    // The minimum and the absolute height give a proper rectangle whichever converted point is
    // higher.
    return {std::min(top.x, bottom.x) - width / 2, std::min(top.y, bottom.y), width,
            std::fabs(bottom.y - top.y)};
}

void InputField::OnLateUpdate() {
    // A field that stops being usable while focused, for instance through a group above it, ends
    // its edit with onEndEdit. Otherwise the label is rebuilt on each late update, which is what
    // makes the caret blink.
    if (IsFocused() && !IsInteractable())
        DeactivateInputField();
    else
        UpdateLabel();
}

void InputField::OnDisable() {
    // The field vanished rather than the pupil finishing: focus goes without an end-of-edit call.
    if (IsFocused()) s_focused.Reset();
    composition_.clear();
    compositionCursor_ = 0;
    // Runs after focus and composition are cleared, so the text element keeps neither the caret
    // nor the underline.
    if (textComponent) UpdateLabel();
}

} // namespace Kavro
