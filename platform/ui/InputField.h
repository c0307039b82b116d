// A one-line text entry: plain or masked (passwords), with a character limit, a blinking caret,
// the editing keys, committed text from the keyboard and the IME's composition (Hangul being
// composed is shown at the caret, underlined, until the IME commits it). The field takes focus
// on a press and loses it on a press elsewhere; backends start and stop text input and place
// the IME window by Focused() and CaretDrawRect().
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/input/Input.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIEvent.h"

namespace Kavro {

class Graphic;
class Text;

class InputField : public Component {
public:
    enum class ContentType { Standard = 0, Password = 1 };

    bool interactable = true;
    // The text element that shows what was typed, and the one shown while nothing is.
    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    // Most characters the text may hold; 0 for no limit.
    int characterLimit = 0;
    // Shown for every character of a password.
    std::string asteriskChar = "●";
    // Blinks per second of unscaled time; 0 keeps the caret steady.
    float caretBlinkRate = 0.85f;
    float caretWidth = 2.0f;

    // With every change of the text, and once when editing ends (Enter or losing focus).
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;
    // When Enter ends the edit, after onEndEdit.
    UIEvent<const std::string&> onSubmit;

    std::string GetText() const { return text_; }
    // Cut to the limit; the caret goes to the end. Tells onValueChanged when the text changed.
    void SetText(std::string value);
    // The same without telling anyone (scene loading, resets).
    void SetTextWithoutNotify(std::string value);
    void SetContentType(ContentType type);
    // Shows the current text, mode and composition now instead of at the end of the frame.
    void ForceLabelUpdate();

    // The IME's text being composed (not part of the text until committed), and the caret in
    // characters of the text.
    const std::string& Composition() const { return composition_; }
    int CaretPosition() const { return caret_; }
    // What the text element shows: masked in password mode, the composition at the caret.
    std::string DisplayText() const;

    bool IsInteractable() const;
    bool IsFocused() const;
    void ActivateInputField();
    void DeactivateInputField();
    // The field that has the keyboard, or null.
    static InputField* Focused();

    // The caret in draw-list pixels (top-left origin), for placing the IME's window.
    RectF CaretDrawRect() const;

    // One committed text, composition or editing key, from the event system.
    void ProcessEvent(const InputEvent& event);

protected:
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    void Insert(const std::string& committed);
    void Edit(std::u32string updated, int caret, bool notify = true);
    void UpdateLabel();
    void RestartBlink();
    std::u32string Shown(const std::u32string& chars) const;
    std::u32string CompositionChars() const;

    std::string text_;
    std::u32string chars_;
    int caret_ = 0;
    std::string composition_;
    int compositionCursor_ = 0;
    double blinkStart_ = 0;
    bool editing_ = false;
};

} // namespace Kavro
