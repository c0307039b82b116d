// The login screen: sends the typed id and password (or the guest credentials) through the game
// server client, shows the server's error text and toggles the password between masked and
// plain. Outside any namespace, as the shell classes are.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Button;
class Image;
class InputField;
class Sprite;
class Text;
} // namespace Kavro

class LogInPanel : public Kavro::Component {
public:
    Kavro::Handle<Kavro::InputField> idInput;
    Kavro::Handle<Kavro::InputField> passwordInput;
    Kavro::Handle<Kavro::Text> errorText;
    Kavro::Handle<Kavro::Node> errorObject;
    Kavro::Handle<Kavro::Button> loginButton;
    Kavro::Handle<Kavro::Button> guestButton;
    Kavro::Handle<Kavro::Button> viewPassword;
    bool isViewPW = false;
    // The show-password button's icon and its two pictures: the open eye while the password is
    // shown in plain, the struck-through eye while it is masked.
    Kavro::Handle<Kavro::Image> viewPasswordIcon;
    std::shared_ptr<const Kavro::Sprite> passwordShownSprite;
    std::shared_ptr<const Kavro::Sprite> passwordHiddenSprite;
    // The button's own picture in the two states: it lights up (in the game's orange) while the
    // password can be read over the pupil's shoulder.
    std::shared_ptr<const Kavro::Sprite> passwordShownButtonSprite;
    std::shared_ptr<const Kavro::Sprite> passwordHiddenButtonSprite;

    void GameExit();
    // Shows `error` on the screen; typing in either field hides it again.
    void ErrorPopup(const std::string& error);
    void HideError();
    void ViewPassWord(bool isView);
    // Shows on the show-password button whether the password is now plain or masked.
    void RefreshViewPasswordIcon();
    // The text check: length in UTF-16 units within min..max, then spaces, special characters,
    // digits and Hangul, each allowed by its flag. The first failure is logged and gives false.
    static bool CheckString(bool number, bool space, bool specialCharacters, bool koreaLanguage,
                            const std::string& text, int min, int max);
    static bool ContainsSpecialCharacter(const std::string& input);

    static void Reflect(Kavro::TypeBuilder<LogInPanel>& type);

protected:
    void OnCreate() override;
    void OnEnable() override;
    // Tab moves between the two fields.
    void OnUpdate() override;
};
