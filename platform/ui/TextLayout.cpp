#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Utf8.h"
#include "platform/render/FontEngine.h"

namespace Kavro {

namespace {

// Rounding in the font engine must not push a line that fits exactly onto two.
constexpr float kFitTolerance = 0.01f;

bool SameColor(const StyledChar& a, const StyledChar& b) {
    return a.tagged == b.tagged && (!a.tagged || a.color == b.color);
}

class LineBreaker {
public:
    LineBreaker(const std::vector<StyledChar>& chars, const TextLayoutSettings& s, FontEngine& fonts)
        : chars_(chars), s_(s), fonts_(fonts), wrap_(s.wrap && s.width > 0) {}

    // Lines as [begin, end) ranges of character indices.
    std::vector<std::pair<int, int>> Run() {
        int n = static_cast<int>(chars_.size());
        int start = 0;
        for (int i = 0; i <= n; ++i)
            if (i == n || chars_[i].code == U'\n') {
                Paragraph(start, i);
                start = i + 1;
            }
        return std::move(lines_);
    }

private:
    float Width(int begin, int end) const {
        std::string text;
        for (int i = begin; i < end; ++i)
            Utf8::Append(text, chars_[i].code);
        return fonts_.Advance(s_.font, s_.fontSize, text);
    }
    bool Fits(int begin, int end) const { return !wrap_ || Width(begin, end) <= s_.width + kFitTolerance; }
    bool IsSpace(int i) const { return chars_[i].code == U' '; }

    void Paragraph(int begin, int end) {
        int lineStart = begin, lineEnd = begin;
        bool blank = true; // only spaces so far on this line
        int i = begin;
        while (i < end) {
            if (IsSpace(i)) {
                ++i; // spaces stay with the line only when a word follows on it
                continue;
            }
            int wordEnd = i;
            while (wordEnd < end && !IsSpace(wordEnd))
                ++wordEnd;
            if (Fits(lineStart, wordEnd)) {
                lineEnd = wordEnd;
            } else {
                if (!blank) {
                    // Break at the spaces before the word; they are not drawn.
                    lines_.emplace_back(lineStart, lineEnd);
                    lineStart = i;
                }
                if (Fits(lineStart, wordEnd))
                    lineEnd = wordEnd;
                else
                    lineEnd = BreakWord(lineStart, i, wordEnd);
            }
            blank = false;
            i = wordEnd;
        }
        // Trailing spaces belong to the last line (a caret after them must sit after them).
        lines_.emplace_back(lineStart, end);
    }

    // Places a word too long for a line character by character; returns the end of the line
    // it leaves open, whose start is updated through lines_.
    int BreakWord(int& lineStart, int wordBegin, int wordEnd) {
        int lineEnd = wordBegin;
        for (int c = wordBegin; c < wordEnd; ++c) {
            if (c == lineStart || Fits(lineStart, c + 1)) {
                lineEnd = c + 1;
                continue;
            }
            lines_.emplace_back(lineStart, lineEnd);
            lineStart = c;
            lineEnd = c + 1;
        }
        return lineEnd;
    }

    const std::vector<StyledChar>& chars_;
    const TextLayoutSettings& s_;
    FontEngine& fonts_;
    bool wrap_;
    std::vector<std::pair<int, int>> lines_;
};

} // namespace

TextLayout TextLayout::Build(const std::vector<StyledChar>& chars, const TextLayoutSettings& s,
                             FontEngine& fonts) {
    TextLayout layout;
    layout.characterCount = static_cast<int>(chars.size());
    layout.lineHeight = fonts.LineHeight(s.font, s.fontSize);
    layout.ascent = fonts.Ascent(s.font, s.fontSize);
    float spacing = std::isfinite(s.lineSpacing) ? s.lineSpacing : 1.0f;
    float step = layout.lineHeight * spacing;

    LineBreaker breaker(chars, s, fonts);
    auto ranges = breaker.Run();
    for (auto [begin, end] : ranges) {
        // The break itself: a paragraph's last line stops before its line break; a wrapped
        // line's range already excludes the spaces it was broken at.
        TextLine line;
        line.firstChar = begin;
        line.charCount = end - begin;
        float x = 0;
        for (int i = begin; i < end;) {
            int j = i + 1;
            while (j < end && SameColor(chars[i], chars[j]))
                ++j;
            TextRun run;
            for (int k = i; k < j; ++k)
                Utf8::Append(run.text, chars[k].code);
            run.tagged = chars[i].tagged;
            run.color = chars[i].color;
            run.firstChar = i;
            run.charCount = j - i;
            run.x = x;
            run.width = fonts.Advance(s.font, s.fontSize, run.text);
            x += run.width;
            line.runs.push_back(std::move(run));
            i = j;
        }
        line.width = x;
        layout.lines.push_back(std::move(line));
    }

    int n = static_cast<int>(layout.lines.size());
    layout.height = n > 0 ? layout.lineHeight + step * static_cast<float>(n - 1) : 0;
    int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    float top = row == 0 ? 0 : row == 1 ? (s.height - layout.height) / 2 : s.height - layout.height;
    for (int i = 0; i < n; ++i) {
        TextLine& line = layout.lines[i];
        float free = s.width - line.width;
        line.x = column == 0 ? 0 : column == 1 ? free / 2 : free;
        line.y = top + step * static_cast<float>(i);
        for (TextRun& run : line.runs)
            run.x += line.x;
    }
    return layout;
}

} // namespace Kavro
