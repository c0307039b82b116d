// Where the characters of a text go: lines broken at explicit line breaks and, when wrapping,
// at spaces (inside a word only when the word alone is wider than the line), split into runs
// of one colour, aligned inside the rectangle. Measured with the installed font engine.
// Units are the text's own pixels, x to the right and y down from the rectangle's top-left.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/ui/RichText.h"

namespace Kavro {

class FontEngine;

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// Characters of one line in one colour.
struct TextRun {
    std::string text; // UTF-8
    Color color;      // the tag's colour, or the text's own colour
    bool tagged = false;
    float x = 0; // left edge
    float width = 0;
    int firstChar = 0; // index among the text's characters (markup not counted)
    int charCount = 0;
};

struct TextLine {
    std::vector<TextRun> runs;
    float x = 0; // left edge after alignment
    float y = 0; // top of the line box
    float width = 0;
    // The characters drawn on this line; the line break or the space it was broken at follow them.
    int firstChar = 0;
    int charCount = 0;
};

struct TextLayoutSettings {
    std::string font;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    bool wrap = true;
    // The rectangle; a width of 0 or less does not wrap.
    float width = 0, height = 0;
};

struct TextLayout {
    std::vector<TextLine> lines; // at least one, empty for an empty text
    float lineHeight = 0;        // of the font, before line spacing
    float ascent = 0;
    float height = 0; // from the first line's top to the last line's bottom
    int characterCount = 0;

    static TextLayout Build(const std::vector<StyledChar>& chars, const TextLayoutSettings& settings,
                            FontEngine& fonts);
};

} // namespace Kavro
