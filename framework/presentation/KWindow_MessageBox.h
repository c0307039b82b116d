// The shared message box: a text and, by its type, no button (an error message), OK, or YES
// and NO. A press plays the button sound and closes the box through the window manager, which
// reports the button as the entity event "CloseWindow" on the box's node.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "framework/presentation/KWindow_base.h"
#include "framework/presentation/eMessageBoxButton.h"
#include "framework/presentation/eMessageBoxType.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Text;

class KWindow_MessageBox : public KWindow_base {
public:
    using Callback = std::function<void(eMessageBoxButton)>;

    // KWindowManager::ShowMessageBox on the manager.
    static void Open(eMessageBoxType mbtype, std::string text, Callback fun_res = nullptr);
    static void OpenErrorMessage(std::string text, Callback fun_res = nullptr) {
        Open(eMessageBoxType::None, std::move(text), std::move(fun_res));
    }

    // YES and NO show exactly for YESNO, OK exactly for OK; None shows no button.
    void SetType(eMessageBoxType type);
    eMessageBoxType Type() const { return _type; }
    void SetMessage(const std::string& text);
    const std::string& Message() const;

    void OnClick_OK() { Answer(eMessageBoxButton::OK); }
    void OnClick_Yes() { Answer(eMessageBoxButton::YES); }
    void OnClick_No() { Answer(eMessageBoxButton::NO); }

    Node* ButtonYes() const { return _button_yes.Get(); }
    Node* ButtonNo() const { return _button_no.Get(); }
    Node* ButtonOk() const { return _button_ok.Get(); }

    static void Reflect(TypeBuilder<KWindow_MessageBox>& type);

protected:
    std::string _sound_button = "Sfx_Button_Touch";
    eMessageBoxType _type = eMessageBoxType::None;
    Handle<Text> _message;
    Handle<Node> _button_yes;
    Handle<Node> _button_no;
    Handle<Node> _button_ok;
    // Where the text moves (from its authored place) while no button is shown, so that an
    // error message sits in the middle of the box instead of above an empty row.
    Vector2 _messageOffsetWithoutButtons{0, 0};

private:
    std::optional<Vector2> messageHome_;
    void Answer(eMessageBoxButton button);
};

} // namespace Kavro
