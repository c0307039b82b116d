// The one shared message box of the shell: a text, a confirm button and an optional cancel
// button. While the box is shown, further messages are ignored, so the first one stays with its
// callbacks. The box's node and controls are set in the scene.
#pragma once

#include <functional>
#include <string>

#include "lobby/SingletonDonDestoryNode.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

class PopupManager : public SingletonDonDestoryNode<PopupManager> {
public:
    using Action = std::function<void()>;

    Kavro::Handle<Kavro::Node> popupBox;
    Kavro::Handle<Kavro::Node> cancelButton;
    Kavro::Handle<Kavro::Text> message;
    Action confirm;
    Action cancel;

    // Shows the box with `msg`; the cancel button only when `isCancel`. An empty action keeps
    // the callback stored before. Ignored while the box is shown.
    void PopupOpen(bool isCancel, const std::string& msg, Action confirmAction = nullptr,
                   Action cancelAction = nullptr);
    // Button handlers; they run the callbacks and leave the box as it is.
    void ConfirmButton();
    void CancelButton();
    // Hides the box and forgets both callbacks.
    void ClosePopup();

    // Whether the box is shown now.
    bool IsOpen() const;
};
