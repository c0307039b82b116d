/*
 * Sets up the message box's buttons and text, and turns a press into an answer. Open passes the
 * request to the window manager; SetType picks the visible buttons and the place of the text, and
 * SetMessage fills the text in. The click handlers meet in Answer, which plays the sound and then
 * either hands the button to the manager, if it holds this box, or hides the node and raises the
 * event itself. Widgets are reached through handles that may be empty, so each is tested before
 * use.
 */
#include "framework/presentation/KWindow_MessageBox.h"

#include "framework/core/KEventHandler.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/util/KLogger.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(eMessageBoxType, "Kavro.eMessageBoxType")
    .EnumMember("None", eMessageBoxType::None)
    .EnumMember("OK", eMessageBoxType::OK)
    .EnumMember("YESNO", eMessageBoxType::YESNO);
KAVRO_REGISTER_TYPE(eMessageBoxButton, "Kavro.eMessageBoxButton")
    .EnumMember("OK", eMessageBoxButton::OK)
    .EnumMember("YES", eMessageBoxButton::YES)
    .EnumMember("NO", eMessageBoxButton::NO);
KAVRO_REGISTER_TYPE(KWindow_MessageBox, "Kavro.KWindow_MessageBox").Base<KWindow_base>();

// The strings are the registered names, separate from the C++ identifiers. messageHome_ is not
// among them: SetType captures it at run time.
void KWindow_MessageBox::Reflect(TypeBuilder<KWindow_MessageBox>& type) {
    type.Field("_sound_button", &KWindow_MessageBox::_sound_button)
        .Field("_type", &KWindow_MessageBox::_type)
        .Field("_message", &KWindow_MessageBox::_message)
        .Field("_button_yes", &KWindow_MessageBox::_button_yes)
        .Field("_button_no", &KWindow_MessageBox::_button_no)
        .Field("_button_ok", &KWindow_MessageBox::_button_ok)
        .Field("_messageOffsetWithoutButtons", &KWindow_MessageBox::_messageOffsetWithoutButtons)
        .Method("OnClick_OK", &KWindow_MessageBox::OnClick_OK)
        .Method("OnClick_Yes", &KWindow_MessageBox::OnClick_Yes)
        .Method("OnClick_No", &KWindow_MessageBox::OnClick_No);
}

// Without a manager nothing is shown and fun_res is dropped uncalled.
void KWindow_MessageBox::Open(eMessageBoxType mbtype, std::string text, Callback fun_res) {
    if (KWindowManager* manager = KWindowManager::Instance())
        manager->ShowMessageBox(mbtype, std::move(text), std::move(fun_res));
}

void KWindow_MessageBox::SetType(eMessageBoxType type) {
    _type = type;
    const bool yesNo = type == eMessageBoxType::YESNO;
    if (Node* yes = _button_yes.Get()) yes->SetActive(yesNo);
    if (Node* no = _button_no.Get()) no->SetActive(yesNo);
    if (Node* ok = _button_ok.Get()) ok->SetActive(type == eMessageBoxType::OK);
    if (Text* message = _message.Get())
        if (RectTransform* rect = message->GetNode().GetComponent<RectTransform>()) {
            // Captured once, before the first move. Reading it again on a later call could pick up
            // an already shifted place and add the offset twice. With home (0, 20) and offset (0,
            // -20), None gives (0, 0) and a following OK gives (0, 20) again.
            if (!messageHome_) messageHome_ = rect->AnchoredPosition();
            const bool noButton = type != eMessageBoxType::OK && type != eMessageBoxType::YESNO;
            rect->SetAnchoredPosition(noButton ? *messageHome_ + _messageOffsetWithoutButtons
                                               : *messageHome_);
        }
}

void KWindow_MessageBox::SetMessage(const std::string& text) {
    if (Text* message = _message.Get()) message->SetText(text);
}

const std::string& KWindow_MessageBox::Message() const {
    // Static because the function returns a reference, which must outlive the call when there is
    // no text widget.
    static const std::string none;
    Text* message = _message.Get();
    return message ? message->GetText() : none;
}

void KWindow_MessageBox::Answer(eMessageBoxButton button) {
    if (!_sound_button.empty())
        if (KSoundManager* sound = KSoundManager::Instance())
            sound->PlayEffectAsync(_sound_button, 1.0f, 0); // nobody waits: a failure is logged
    // Existing() rather than Instance(), so that a press does not create a manager.
    KWindowManager* manager = KWindowManager::Existing();
    if (manager && manager->MessageBox() == this) {
        manager->CloseMessageBox(button);
        return;
    }
    // A box the manager does not hold answers for itself, once.
    if (!GetNode().ActiveSelf()) return;
    // Hidden before the event runs: a handler that presses again is stopped by the test above, and
    // one that reactivates the box is not undone afterwards.
    GetNode().SetActive(false);
    KEventHandler::ExecuteEvent(&GetNode(), "CloseWindow", button);
}

} // namespace Kavro
