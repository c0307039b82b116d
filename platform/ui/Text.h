// A text element: UTF-8 text in a font and pixel size, aligned in the node's rectangle, wrapped
// at spaces within its width, with explicit line breaks, rich-text colour tags and typed-out
// display (only the first N characters drawn). It draws one text run per line and colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/FontEngine.h"
#include "platform/tween/ITypeable.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

namespace Kavro {

// A plain rectangle a text's owner draws with it (a caret, an underline), in layout units.
struct TextDecoration {
    RectF rect; // x right, y down from the rectangle's top-left
    Color color;
};

class Text : public Graphic, public ITypeable {
public:
    Text();

    std::string text;
    std::string font = kDefaultFont; // resource path of the font
    int fontSize = 36;               // pixels of the reference screen
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f; // times the font's line height
    bool richText = true;
    bool wrap = true; // break lines within the rectangle's width
    // This text's own shades for colour names in its tags (see RichText::ColorNames).
    RichText::ColorNames colorNames;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // ITypeable: characters, not bytes and not markup. Fewer than all shows a prefix; the
    // layout stays that of the whole text, so typed words never jump between lines.
    int CharacterCount() const override;
    void SetVisibleCharacters(int count) override;
    // -1 while every character is shown.
    int VisibleCharacters() const { return visible_; }

    // The lines and runs as they are drawn (measured again only after something changed).
    const TextLayout& GetLayout() const;
    // The characters after markup is taken out, with their colours.
    const std::vector<StyledChar>& Characters() const;
    // Left edge of character `index` (the end of the text for the last index) and the top of
    // its line, in layout units.
    Vector2 CharacterPosition(int index) const;

    // A point in layout units as a draw-list point (reference pixels, top-left origin).
    Vector2 LayoutToDrawPoint(Vector2 layoutPoint) const;

    // For owners that edit the text (input fields): rectangles drawn over it, a horizontal
    // scroll of the content, and clipping to the rectangle.
    void SetDecorations(std::vector<TextDecoration> decorations) { decorations_ = std::move(decorations); }
    void SetScrollX(float x) { scrollX_ = x; }
    float ScrollX() const { return scrollX_; }
    void SetClipToRect(bool clip) { clip_ = clip; }

    void Populate(DrawContext& ctx) override;

private:
    struct LayoutKey {
        std::string text, font;
        int fontSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        float lineSpacing = 0, width = 0, height = 0;
        bool richText = false, wrap = false;
        RichText::ColorNames colorNames;
        std::uint64_t fontGeneration = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    LayoutKey CurrentKey() const;
    void ParseIfNeeded() const;
    Color RunColor(const TextRun& run) const;

    int visible_ = -1;
    mutable std::string parsedText_;
    mutable RichText::ColorNames parsedNames_;
    mutable bool parsedRich_ = false, parsed_ = false;
    mutable std::vector<StyledChar> chars_;
    mutable LayoutKey layoutKey_;
    mutable bool laidOut_ = false;
    mutable TextLayout layout_;
    std::vector<TextDecoration> decorations_;
    float scrollX_ = 0;
    bool clip_ = false;
};

} // namespace Kavro
