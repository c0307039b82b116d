// The window test scene's probe component: a button's click binding calls OnClick, which puts a
// new text into a label and logs the click (the window test waits for that line).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

class Text;

class WindowTestProbe : public Component {
public:
    Handle<Text> label;
    std::string clickedText = "눌렀어요!";
    int clicks = 0;

    void OnClick();
};

} // namespace Kavro
