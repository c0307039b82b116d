// Text layout with the real NanumSquareRound metrics: Korean wrapping and line breaks, rich
// text runs and colours, typed display, alignment, and the draw commands a text produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTestScene.h"

using namespace Kavro;
using namespace Kavro::UiTest;

namespace {

// Expected widths and heights come from the same font metrics as the layout, so the tests state
// relations between measurements instead of fixed pixel values for each glyph.
class TextTest : public UiScene {
protected:
    // The node is centred on the screen, so its rectangle's corner follows from the size alone.
    // The default font size equals the default in Width(), and a test that changes one has to
    // change the other.
    Text* MakeText(const std::string& content, Vector2 size, int fontSize = 40) {
        Node* n = UiNode("Label", nullptr, size);
        Text* t = n->AddComponent<Text>();
        t->text = content;
        t->fontSize = fontSize;
        return t;
    }
    float Width(const std::string& s, int size = 40, const std::string& font = kDefaultFont) {
        return Fonts().Advance(font, size, s);
    }
    // Joins the runs of each line, so wrapping can be compared without regard to colour
    // boundaries. A line without runs gives an empty string and still counts.
    static std::vector<std::string> LineTexts(const TextLayout& layout) {
        std::vector<std::string> out;
        for (const TextLine& line : layout.lines) {
            std::string s;
            for (const TextRun& r : line.runs)
                s += r.text;
            out.push_back(s);
        }
        return out;
    }
    // Collects the text commands of the whole frame, whichever node they belong to, so a test that
    // counts them keeps one text alive. The pointers refer to that frame's list; collect them
    // again after each Step.
    std::vector<const DrawCommand*> TextCommands() const {
        std::vector<const DrawCommand*> out;
        for (const DrawCommand& c : render->Frame().commands)
            if (c.kind == DrawCommand::Kind::Text) out.push_back(&c);
        return out;
    }
};

TEST_F(TextTest, TheDefaultFaceIsTheRealRoundedFont) {
    LogCapture log;
    EXPECT_EQ(Fonts().Resolve(kDefaultFont).filename(), "NanumSquareRoundR.ttf");
    EXPECT_EQ(Fonts().Resolve(kDefaultBoldFont).filename(), "NanumSquareRoundB.ttf");
    // The fallback for a missing font logs a line, so a quiet log shows that the names above
    // resolved directly.
    EXPECT_FALSE(log.Contains("not found"));
    // A Hangul syllable is about one em wide in this face, a Latin letter much less.
    EXPECT_NEAR(Width("가"), 40, 8);
    EXPECT_LT(Width("i"), Width("가") / 2);
    EXPECT_GT(Fonts().LineHeight(kDefaultFont, 40), 40);
}

TEST_F(TextTest, MissingFontFallsBackToNanumGothicWithOneLogLine) {
    LogCapture log;
    Text* t = MakeText("가나다", {600, 100});
    t->font = "Fonts/NoSuchFace";
    // Laying out twice and then resolving by name gives three chances to report the missing face,
    // while the count below allows a single log line.
    t->GetLayout();
    t->GetLayout();
    EXPECT_EQ(Fonts().Resolve("Fonts/NoSuchFace").filename(), "NanumGothic.ttf");
    int lines = 0;
    for (const LogEntry& e : log.Entries())
        lines += e.text.find("NoSuchFace") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The text is measured with the fallback's metrics as well, not just drawn with it; otherwise
    // widths and glyphs would disagree.
    EXPECT_FLOAT_EQ(t->GetLayout().lines[0].width, Width("가나다", 40, "Fonts/NanumGothic"));
}

// Each case gives the rectangle's width as a piece of text that has to fit on a line, so the
// expected breaks hold whatever the exact metrics are.
TEST_F(TextTest, KoreanWrapsAtSpacesBreaksLinesAndSplitsOverlongWords) {
    struct Case {
        const char* name;
        std::string text;
        std::string fitsExactly; // the rectangle is this wide (plus half a pixel); empty: 1600
        bool wrap;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"wraps at the space before the word that does not fit",
         "사과 바나나 포도",
         "사과 바나나",
         true,
         {"사과 바나나", "포도"}},
        {"the break spaces are not drawn", "하나   둘", "하나", true, {"하나", "둘"}},
        {"explicit line breaks, an empty line kept",
         "첫째 줄\n\n셋째 줄",
         "",
         true,
         {"첫째 줄", "", "셋째 줄"}},
        {"a word longer than the line breaks inside it",
         "가나다라마바사아자차",
         "가나다라",
         true,
         {"가나다라", "마바사아", "자차"}},
        {"a long word after a short one starts its own line",
         "꽃 가나다라마바사",
         "가나다라",
         true,
         {"꽃", "가나다라", "마바사"}},
        {"the game's rule text",
         "동일 색상의 블럭이 3개 이상 붙어있으면 클릭 시 터집니다.",
         "동일 색상의 블럭이 3개",
         true,
         {"동일 색상의 블럭이 3개", "이상 붙어있으면 클릭", "시 터집니다."}},
        {"no wrapping keeps one line per paragraph",
         "사과 바나나 포도\n귤",
         "사과",
         false,
         {"사과 바나나 포도", "귤"}},
        {"trailing spaces stay on the last line", "가 ", "", true, {"가 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The half pixel keeps rounding from pushing out a line that fits exactly, and it is too
        // little to let another character in.
        float width = c.fitsExactly.empty() ? 1600 : Width(c.fitsExactly) + 0.5f;
        Text* t = MakeText(c.text, {width, 400});
        t->wrap = c.wrap;
        const TextLayout& layout = t->GetLayout();
        EXPECT_EQ(LineTexts(layout), c.lines);
        float lineHeight = Fonts().LineHeight(kDefaultFont, 40);
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            // The width is that of the visible text only: for "하나   둘" the first line measures as
            // "하나", without the three spaces at the break.
            EXPECT_NEAR(layout.lines[i].width, Width(c.lines[i]), 0.5f) << "line " << i;
            EXPECT_FLOAT_EQ(layout.lines[i].y, lineHeight * static_cast<float>(i));
            // The case without wrapping is left out because its first line is meant to run past a
            // rectangle that is only as wide as "사과".
            if (c.wrap && c.lines.size() > 1) {
                EXPECT_LE(layout.lines[i].width, width);
            }
        }
        // The layout reference belongs to this text, so nothing may read it after this line.
        engine.DestroyImmediate(&t->GetNode());
    }
}

TEST_F(TextTest, LineSpacingSpreadsLines) {
    Text* t = MakeText("가\n나\n다", {400, 400});
    t->lineSpacing = 1.5f;
    const TextLayout& layout = t->GetLayout();
    float lh = Fonts().LineHeight(kDefaultFont, 40);
    ASSERT_EQ(layout.lines.size(), 3u);
    // The third line starts two steps down, each 1.5 line heights: 2 * 1.5 = 3.
    EXPECT_FLOAT_EQ(layout.lines[2].y, 3 * lh);
    // The last line adds one plain line height, without the extra spacing: 3 + 1 = 4 line heights
    // in all.
    EXPECT_FLOAT_EQ(layout.height, lh + 3 * lh);
}

struct RunCase {
    const char* name;
    std::string markup;
    // Per run: its text, whether a tag colours it, and the colour it is drawn in.
    struct Run {
        std::string text;
        bool tagged;
        Color color;
    };
    // The outer list holds lines and the inner one the runs of a line, so a colour that spans a
    // line break is expected as one run on each line.
    std::vector<std::vector<Run>> lines;
    // The text's own colour names (empty: the standard ones only).
    RichText::ColorNames names = {};
};

TEST_F(TextTest, RichTextColourTagsMakeRuns) {
    const Color base{0.2f, 0.2f, 0.2f, 1};
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    std::string rule =
        "<color=red>동일 색상의 블럭</color>이 <color=blue>{0}개</color> 이상 붙어있으면\n클릭 시 터집니다.";
    // Fills the placeholder before layout, so "3개" is expected as a single blue run. If the
    // placeholder were missing, find would return npos and replace would throw.
    rule.replace(rule.find("{0}"), 3, "3");
    // In the nested case the inner closing tag returns to the outer green, not to the base colour.
    // The alpha digits 80 are 128 of 255, and six digits mean full alpha. An entry such as
    // "red=not a colour" is ignored, so the standard red still applies.
    const std::vector<RunCase> cases = {
        {"the start popup's rule text",
         rule,
         {{{"동일 색상의 블럭", true, red},
           {"이 ", false, base},
           {"3개", true, blue},
           {" 이상 붙어있으면", false, base}},
          {{"클릭 시 터집니다.", false, base}}}},
        {"hex colours with and without alpha, nested",
         "<color=#00FF00>초<color=#FF000080>록</color>색</color>",
         {{{"초", true, {0, 1, 0, 1}}, {"록", true, {1, 0, 0, 128.0f / 255}}, {"색", true, {0, 1, 0, 1}}}}},
        {"unknown tags, bad colours and a stray closing tag are shown as written",
         "<b>굵게</b> <color=nope>가</color>",
         {{{"<b>굵게</b> <color=nope>가</color>", false, base}}}},
        {"an unclosed tag colours to the end",
         "가<color=cyan>나다",
         {{{"가", false, base}, {"나다", true, {0, 1, 1, 1}}}}},
        {"a tag spanning a line break colours both lines",
         "<color=red>가\n나</color>다",
         {{{"가", true, red}}, {{"나", true, red}, {"다", false, base}}}},
        {"a text's own names come first, in any case; the rest stay standard",
         "<color=Blue>파랑</color><color=red>빨강</color>",
         {{{"파랑", true, {0, 128.0f / 255, 1, 1}}, {"빨강", true, red}}},
         {"blue=#0080FF", "red=not a colour"}},
        {"a name of the text's own may be new",
         "<color=leaf>잎</color>",
         {{{"잎", true, {0, 1, 0, 1}}}},
         {"leaf=#00FF00FF"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        Text* t = MakeText(c.markup, {1800, 300});
        // A distinct grey base makes untagged runs recognisable: no tag in the table produces it.
        t->color = base;
        t->colorNames = c.names;
        const TextLayout& layout = t->GetLayout();
        // Has to stop the test on a mismatch, since the loops below index the layout by the
        // expected counts.
        ASSERT_EQ(layout.lines.size(), c.lines.size());
        for (std::size_t l = 0; l < c.lines.size(); ++l) {
            const auto& runs = layout.lines[l].runs;
            ASSERT_EQ(runs.size(), c.lines[l].size()) << "line " << l;
            float x = layout.lines[l].x;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                EXPECT_EQ(runs[r].text, c.lines[l][r].text);
                EXPECT_EQ(runs[r].tagged, c.lines[l][r].tagged);
                EXPECT_NEAR(runs[r].color.r, c.lines[l][r].color.r, 1e-4);
                EXPECT_NEAR(runs[r].color.g, c.lines[l][r].color.g, 1e-4);
                EXPECT_NEAR(runs[r].color.b, c.lines[l][r].color.b, 1e-4);
                EXPECT_NEAR(runs[r].color.a, c.lines[l][r].color.a, 1e-4);
                // Runs follow each other without gaps, each as wide as its own text.
                EXPECT_NEAR(runs[r].x, x, 1e-3);
                // Each run is measured on its own, so the start of the next run is the plain sum
                // of the widths before it.
                EXPECT_FLOAT_EQ(runs[r].width, Width(runs[r].text));
                x += runs[r].width;
            }
        }
        engine.DestroyImmediate(&t->GetNode());
    }
}

TEST_F(TextTest, RunsBecomeTextCommandsInDrawPixels) {
    // The space after the closing tag belongs to the untagged run, so the second command is " 보통"
    // with its leading space.
    Text* t = MakeText("<color=red>빨강</color> 보통\n둘째", {600, 200});
    t->color = {0, 0, 0, 0.5f};
    Step();
    auto cmds = TextCommands();
    ASSERT_EQ(cmds.size(), 3u); // "빨강", " 보통", "둘째"
    const TextLayout& layout = t->GetLayout();
    // The rectangle's top-left is at (660, 440) in draw pixels.
    EXPECT_EQ(cmds[0]->text, "빨강");
    EXPECT_FLOAT_EQ(cmds[0]->position.x, 660);
    EXPECT_FLOAT_EQ(cmds[0]->position.y, 440);
    EXPECT_EQ(cmds[0]->color, (Color{1, 0, 0, 0.5f})); // a tag keeps the element's alpha
    EXPECT_EQ(cmds[1]->text, " 보통");
    // Layout positions are relative to the rectangle, so the drawn position is its top-left corner
    // plus the run's offset.
    EXPECT_FLOAT_EQ(cmds[1]->position.x, 660 + layout.lines[0].runs[1].x);
    EXPECT_EQ(cmds[1]->color, (Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(cmds[2]->text, "둘째");
    EXPECT_FLOAT_EQ(cmds[2]->position.y, 440 + layout.lines[1].y);
    for (const DrawCommand* c : cmds) {
        EXPECT_EQ(c->font, kDefaultFont);
        EXPECT_EQ(c->fontSize, 40);
        EXPECT_EQ(c->NodeName(), "Label");
    }

    // Scaled with its node: the font size and the offsets scale; at scale 0 nothing is drawn.
    t->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    Step();
    cmds = TextCommands();
    ASSERT_EQ(cmds.size(), 3u);
    // At half scale the 600 x 200 rectangle shrinks around its centre to 300 x 100, which moves
    // its corner to (960 - 150, 540 - 50), and font size 40 becomes 20. The layout itself stays
    // unscaled, so its line offset is halved here.
    EXPECT_EQ(cmds[0]->fontSize, 20);
    EXPECT_FLOAT_EQ(cmds[0]->position.x, 960 - 150);
    EXPECT_FLOAT_EQ(cmds[2]->position.y, 540 - 50 + layout.lines[1].y / 2);
    t->GetTransform().SetLocalScale({0, 0, 1});
    Step();
    EXPECT_TRUE(TextCommands().empty());
}

TEST_F(TextTest, TypedDisplayCountsCharactersNotBytesOrTags) {
    Text* t = MakeText("<color=red>가나</color>다 라", {1000, 200});
    // The tags count for nothing, but the space does: 가, 나, 다, the space and 라 make 5.
    EXPECT_EQ(t->CharacterCount(), 5);
    Step();
    // Taken while everything is shown, as the reference for the second run. It is copied as a
    // number because the command belongs to this frame.
    const float fullX = TextCommands().at(1)->position.x;
    struct Case {
        int visible;
        std::vector<std::string> drawn;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {"가"}},
        {2, {"가나"}},
        {3, {"가나", "다"}},
        {4, {"가나", "다 "}},
        {5, {"가나", "다 라"}},
        {99, {"가나", "다 라"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        // The count runs across run boundaries: 3 uses up the two red characters and leaves one
        // for the next run. A run with nothing visible produces no command at all, as with 0, 1
        // and 2.
        t->SetVisibleCharacters(c.visible);
        Step();
        std::vector<std::string> drawn;
        for (const DrawCommand* cmd : TextCommands())
            drawn.push_back(cmd->text);
        EXPECT_EQ(drawn, c.drawn);
        // Typing never moves what is already shown.
        if (drawn.size() == 2) {
            EXPECT_FLOAT_EQ(TextCommands()[1]->position.x, fullX);
        }
    }
    // The last case asked for 99 of 5 characters, and that reads back as -1, the value for showing
    // all. A stored 99 or 5 could cut off a longer text set later.
    EXPECT_EQ(t->VisibleCharacters(), -1);
    // Showing all, then a longer text: everything is still shown.
    t->text = "가나다라마바사";
    Step();
    EXPECT_EQ(TextCommands().at(0)->text, "가나다라마바사");
}

TEST_F(TextTest, ATalkLineTypesOutOverOneSecond) {
    Text* t = MakeText("<color=#FFD700>토끼</color>가 점수를 두 배로 올려 줄게!", {1200, 200});
    const int count = t->CharacterCount();
    ASSERT_EQ(count, 19);
    // Hides the line before the tween starts; without this the whole text would still count as
    // visible.
    t->SetVisibleCharacters(0);
    Tweens::TypeOut(t, 1.0f);
    Step(30);
    // Thirty frames are about half of the second, so about half of the 19 characters are due: 19 /
    // 2 is 9, and 8 to 10 is accepted to allow for rounding and the starting frame.
    EXPECT_GE(t->VisibleCharacters(), count / 2 - 1);
    EXPECT_LE(t->VisibleCharacters(), count / 2 + 1);
    // One frame more than the full second, so the tween has surely finished and left the text at
    // -1, showing all.
    Step(31);
    EXPECT_EQ(t->VisibleCharacters(), -1);
    std::string drawn;
    for (const DrawCommand* c : TextCommands())
        drawn += c->text;
    EXPECT_EQ(drawn, "토끼가 점수를 두 배로 올려 줄게!");
}

TEST_F(TextTest, AlignmentPlacesLinesInTheRectangle) {
    const Vector2 size{500, 300};
    const float w = Width("정답"), lh = Fonts().LineHeight(kDefaultFont, 40);
    struct Case {
        TextAnchor anchor;
        float x, y;
    };
    // Offsets from the rectangle's top-left corner. The free space is the rectangle's size less
    // the text's, and the anchor takes none, half or all of it on each axis.
    const std::vector<Case> cases = {
        {TextAnchor::UpperLeft, 0, 0},
        {TextAnchor::UpperCenter, (500 - w) / 2, 0},
        {TextAnchor::UpperRight, 500 - w, 0},
        {TextAnchor::MiddleLeft, 0, (300 - lh) / 2},
        {TextAnchor::MiddleCenter, (500 - w) / 2, (300 - lh) / 2},
        {TextAnchor::MiddleRight, 500 - w, (300 - lh) / 2},
        {TextAnchor::LowerLeft, 0, 300 - lh},
        {TextAnchor::LowerCenter, (500 - w) / 2, 300 - lh},
        {TextAnchor::LowerRight, 500 - w, 300 - lh},
    };
    // One text serves all anchors, so each change of alignment has to renew a layout that was
    // already made.
    Text* t = MakeText("정답", size);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        t->alignment = c.anchor;
        Step();
        auto cmds = TextCommands();
        ASSERT_EQ(cmds.size(), 1u);
        // The 500 x 300 rectangle is centred on (960, 540), so its corner is at (960 - 250, 540 -
        // 150) = (710, 390).
        EXPECT_NEAR(cmds[0]->position.x, 710 + c.x, 1e-3);
        EXPECT_NEAR(cmds[0]->position.y, 390 + c.y, 1e-3);
    }
    // Two centred lines of different widths are each centred.
    t->text = "정답\n정답입니다";
    t->alignment = TextAnchor::MiddleCenter;
    const TextLayout& layout = t->GetLayout();
    EXPECT_NEAR(layout.lines[1].x, (500 - Width("정답입니다")) / 2, 1e-3);
    // The two lines are centred vertically as one block of 2 * lh, while horizontally each line is
    // centred by its own width.
    EXPECT_NEAR(layout.lines[0].y, (300 - (lh + lh)) / 2, 1e-3);
}

TEST_F(TextTest, OddInputStillLaysOut) {
    struct Case {
        std::string text;
        Vector2 size;
        int characters;
        std::size_t lines;
    };
    // Markup that is not accepted counts character by character: the stray "</color>" is 8 and 가
    // makes 9; the bad "<color=#12345>" is 14 and 가 makes 15. An empty text still has one line,
    // and a lone line break counts as one character and gives two.
    const std::vector<Case> cases = {
        {"\xFF\xC3가", {400, 100}, 3, 1}, // malformed bytes become replacement characters
        {"<", {400, 100}, 1, 1},
        {"<color=", {400, 100}, 7, 1},
        {"</color>가", {400, 100}, 9, 1},
        {"<color=red><color=#12345>가</color>", {400, 100}, 15, 1}, // the bad tag stays, the good pair goes
        {"", {400, 100}, 0, 1},
        {"\n", {400, 100}, 1, 2},
        {"가나다라", {0, 0}, 4, 1},   // no width: no wrapping
        {"가나다라", {1, 100}, 4, 4}, // narrower than one character: one per line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* t = MakeText(c.text, c.size);
        EXPECT_EQ(t->CharacterCount(), c.characters);
        EXPECT_EQ(t->GetLayout().lines.size(), c.lines);
        // Drawing with one visible character also runs the typed display on these inputs,
        // including the empty text, where 1 is already past the end. Only getting through the
        // frame matters here.
        t->SetVisibleCharacters(1);
        Step();
        engine.DestroyImmediate(&t->GetNode());
    }
}

TEST_F(TextTest, RegisteredWithItsFields) {
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.Text");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"text", "font", "fontSize", "alignment", "lineSpacing", "richText", "wrap",
                              "color", "raycastTarget"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
    const TypeInfo* anchor = TypeRegistry::Find<TextAnchor>();
    // The enum has to be registered as well as the component, since the next line looks its member
    // up by name.
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->FindEnumMember("MiddleCenter")->value, 4);
}

} // namespace
