// What the text-typing tween needs of a text element: how many characters it shows in full
// and a way to show only the first few. Rich-text tags are not characters.
#pragma once

namespace Kavro {

class ITypeable {
public:
    virtual ~ITypeable() = default;
    // Characters of the current text, markup not counted.
    virtual int CharacterCount() const = 0;
    // Shows the first `count` characters (0 shows none; CharacterCount() or more shows all).
    virtual void SetVisibleCharacters(int count) = 0;
};

} // namespace Kavro
