/*
 * Runs a message box whose open state is the active flag of its own node, not a separate variable.
 * PopupOpen fills and shows it, the button handlers run the stored callbacks, and ClosePopup hides
 * it and drops them. A callback that should dismiss the box therefore has to call ClosePopup.
 */
#include "lobby/PopupManager.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

KAVRO_REGISTER_TYPE(PopupManager, "PopupManager")
    .Base<Kavro::Component>()
    .Field("popupBox", &PopupManager::popupBox)
    .Field("cancelButton", &PopupManager::cancelButton)
    .Field("message", &PopupManager::message)
    .Method("ConfirmButton", &PopupManager::ConfirmButton)
    .Method("CancelButton", &PopupManager::CancelButton)
    .Method("ClosePopup", &PopupManager::ClosePopup);

bool PopupManager::IsOpen() const {
    const Kavro::Node* box = popupBox.Get();
    return box && box->ActiveSelf();
}

void PopupManager::PopupOpen(bool isCancel, const std::string& msg, Action confirmAction,
                             Action cancelAction) {
    Kavro::Node* box = popupBox.Get();
    if (!box) {
        // An instance made on demand has no box; the message would otherwise vanish unseen.
        Kavro::Log::Write(Kavro::LogLevel::Warning,
                          "PopupManager.PopupOpen: no popup box is set; message: " + msg);
        return;
    }
    if (box->ActiveSelf()) return;
    if (Kavro::Node* cancelNode = cancelButton.Get()) cancelNode->SetActive(isCancel);
    if (Kavro::Text* text = message.Get()) text->SetText(msg);
    if (confirmAction) confirm = std::move(confirmAction);
    if (cancelAction) cancel = std::move(cancelAction);
    // Shown last, so the text and callbacks are in place once the box is active.
    box->SetActive(true);
}

// The callback runs from a copy: it may close or reopen the box, which replaces the stored one.
void PopupManager::ConfirmButton() {
    // Calling an empty std::function throws, so a press without an action does nothing.
    if (!confirm) return;
    Action run = confirm;
    run();
}

void PopupManager::CancelButton() {
    if (!cancel) return;
    Action run = cancel;
    run();
}

void PopupManager::ClosePopup() {
    if (Kavro::Node* box = popupBox.Get()) box->SetActive(false);
    // PopupOpen skips empty actions, so callbacks left here would answer for the next message.
    confirm = nullptr;
    cancel = nullptr;
}
