// The match's scene content under assets/Prefabs/Match: every template loads cleanly, the scene
// references of the match, board, quiz board, talk stage, result popup and effects are set and
// point where the code expects them, every button calls a registered method with the right
// number, the block template can be picked and animated, the effects draw where they are put,
// and the layout holds: the largest board fits the camera's view clear of the head-up display,
// the quiz board hides fully, and a character on stage stands beside the speech frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "data/SvNetData_LevelInfo.h"
#include "data/SvNetData_StageInfo.h"
#include "framework/data/KDataInfoManager.h"
#include "match/SvBonusBadge.h"
#include "match/SvPopup_Result.h"
#include "match/SvScene_MainGame.h"
#include "match/SvScoreGroup.h"
#include "match/SvTimerGroup.h"
#include "match/board/SvBlock.h"
#include "match/board/SvBlockEnums.h"
#include "match/board/SvLevel.h"
#include "match/effects/SvEffectBase.h"
#include "match/effects/SvEffectManager.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvAbnormal.h"
#include "match/talk/SvAbnormalManager.h"
#include "match/talk/SvCharacterData.h"
#include "match/talk/SvTalkEnums.h"
#include "match/talk/SvTalkManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Utf8.h"
#include "platform/input/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane::Tests {

namespace {

// Built from this source file's own path, two folders up from tests/match, so the working
// directory does not matter when the compiler records an absolute path. Moving this file to
// another depth means changing the number of ".." steps.
const std::filesystem::path kAssets = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets";

constexpr const char* kMatch = "Prefabs/Match/SvScene_MainGame";
constexpr const char* kCharacters[] = {"Prefabs/Match/Characters/Character1",
                                       "Prefabs/Match/Characters/Character2",
                                       "Prefabs/Match/Characters/Character3"};

// The application's camera: orthographic, 13.5 units half-height, at the origin.
constexpr float kOrthographicSize = 13.5f;
// The reference screen in points. The canvas, camera and layout checks below share it, so their
// rectangles can be compared directly.
constexpr float kScreenWidth = 1920, kScreenHeight = 1080;
// 1080 / (2 * 13.5) = 40 points for one world unit. The board and effect tests use it to turn
// world positions into screen positions.
constexpr float kPixelsPerUnit = kScreenHeight / (2 * kOrthographicSize);

// A rectangle in screen points with y pointing up, so top is larger than bottom. The default of
// zeros is an empty rectangle at the lower left corner.
struct ScreenRect {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Overlaps(const ScreenRect& o) const {
        // The comparisons are strict, so rectangles that merely share an edge do not overlap: one
        // ending at x = 300 and one starting at 300 are clear of each other.
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    // Edges may coincide here, so a rectangle is inside itself and a part that exactly fills its
    // container passes.
    bool Inside(const ScreenRect& o) const {
        return left >= o.left && right <= o.right && bottom >= o.bottom && top <= o.top;
    }
};
constexpr ScreenRect kScreen{0, 0, kScreenWidth, kScreenHeight};

std::string Describe(const ScreenRect& r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.bottom) + " .. " + std::to_string(r.right) +
           ", " + std::to_string(r.top) + "]";
}

// The path of `node` below `top`, for messages.
std::string PathOf(const Node* node, const Node* top) {
    // Climbs from the node and puts each parent's name in front, leaving out the name of `top`. If
    // `top` is not an ancestor the climb ends at the scene root. The button test compares these
    // strings with its expected list, so the "A/B/C" form is part of that check.
    std::string path;
    for (const Node* n = node; n && n != top; n = n->Parent())
        path = n->Name() + (path.empty() ? "" : "/" + path);
    return path;
}

// The climb starts at the node itself, so a node counts as below itself. A null node gives false,
// since the loop body never runs.
bool IsBelow(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->Parent())
        if (n == ancestor) return true;
    return false;
}

// Googletest builds a new fixture for each test, so every test gets its own engine and match
// instance. A test may therefore move panels or add nodes without disturbing the next one.
class MatchContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The roots must be set before the first load, because templates are asked for by paths
        // relative to them.
        Resources::SetRoots({kAssets});
        HeadlessBackend::InstallSystems(engine);
        // Built under an inactive holder: references resolve, nothing wakes up.
        holder = engine.CreateNode("Holder");
        holder->SetActive(false);
    }

    void TearDown() override {
        // Reads still under way must finish before the roots are cleared, or they would run on
        // with the asset folder taken away beneath them.
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
    }

    std::shared_ptr<NodeTemplate> Template(const std::string& path) {
        return Resources::Load<NodeTemplate>(path);
    }

    // Gives null when the template is missing, and leaves it to the caller to stop with an ASSERT.
    // New nodes go under the inactive holder.
    Node* Instantiate(const std::string& path) {
        auto t = Template(path);
        return t ? t->Instantiate(engine, holder) : nullptr;
    }

    // The match instance, loaded once per test.
    Node* Match() {
        // A failed load leaves the pointer null, so a later call tries again. After a success the
        // same instance comes back, and changes made to it earlier in the test are still there.
        if (!match) match = Instantiate(kMatch);
        return match;
    }

    // A node's rectangle in screen points. Canvases here have not been laid out on the screen yet,
    // so positions are taken relative to the root canvas, which covers the screen centred on it.
    static ScreenRect OnScreen(const RectTransform& rect) {
        const Canvas* canvas = rect.GetNode().GetComponentInParent<Canvas>(true);
        // Nested canvases are skipped until the root canvas is found. A canvas that is not a root
        // must have a parent node, which is followed without a check.
        while (canvas && !canvas->IsRootCanvas())
            canvas = canvas->GetNode().Parent()->GetComponentInParent<Canvas>(true);
        // Without any canvas the origin is the world's zero point, and world coordinates are then
        // read as points from the screen's centre.
        Vector3 origin = canvas ? canvas->GetTransform().Position() : Vector3{};
        auto corners = rect.WorldCorners();
        // Starts inside out, so the first corner replaces all four sides. The loop then keeps the
        // extremes, which gives the upright bounding box even if the rectangle is turned or
        // mirrored.
        ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Vector3& c : corners) {
            // Moves the origin from the canvas's centre to the screen's lower left corner: a
            // corner 100 right of and 50 above the centre becomes (1060, 590).
            float x = c.x - origin.x + kScreenWidth / 2, y = c.y - origin.y + kScreenHeight / 2;
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, x);
            r.bottom = std::min(r.bottom, y);
            r.top = std::max(r.top, y);
        }
        return r;
    }

    Engine engine;
    Node* holder = nullptr;
    Node* match = nullptr;
};

// ---- loading ----

TEST_F(MatchContentTest, EveryTemplateLoadsAndBuildsWithoutAProblem) {
    std::vector<std::string> paths = {kMatch, "Prefabs/Match/BlockBG", "Prefabs/Match/Block",
                                      "Prefabs/Match/ComboText", "Prefabs/Match/Effects/StarGoal"};
    for (const char* c : kCharacters)
        paths.emplace_back(c);
    // Takes the kinds from the registered enum, so a new fruit needs its Destroy_ template before
    // this test passes again. Negative members and Max are not kinds and are left out.
    for (const EnumMember& kind : TypeRegistry::Find<eFruitType>()->EnumMembers())
        if (kind.value >= 0 && kind.value < static_cast<int>(eFruitType::Max))
            paths.push_back("Prefabs/Match/Effects/Destroy_" + kind.name);

    // Must be alive before the first load, so that messages written while loading and building are
    // caught.
    LogCapture log;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto t = Template(path);
        // Stops the whole test at the first missing template, since the next line uses the
        // pointer.
        ASSERT_NE(t, nullptr) << "missing template";
        EXPECT_NE(t->Instantiate(engine, holder), nullptr);
    }
    // Reads that go on in the background can report a failure late. Waiting here gets those
    // messages into the capture before it is searched.
    Resources::WaitForPendingReads();
    for (const LogEntry& e : log.Entries()) {
        // The log is searched for two kinds of message: those marked [Scene] and failed resource
        // loads. Other messages do not fail the test.
        EXPECT_EQ(e.text.find("[Scene]"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("Resources: cannot load"), std::string::npos) << e.text;
    }
}

// ---- scene references ----

TEST_F(MatchContentTest, BackgroundsRasteriseAtTheWindowsSizeAndCoverTheirFullSizedPlace) {
    // Rasterised at the default window's 1280 x 720 (a third of the pixels of 1920 x 1080), they
    // still cover 19.2 x 10.8 units as a world sprite and the whole reference screen as an image.
    for (const char* name : {"Sprites/Backgrounds/Lobby", "Sprites/Backgrounds/Match"}) {
        SCOPED_TRACE(name);
        auto sprite = Resources::Load<Sprite>(name);
        ASSERT_TRUE(sprite);
        // The texture's size and the world size are checked apart, because they have to differ
        // from the usual ratio: 1280 pixels over 19.2 units is about 66.7 pixels per unit, where
        // 1920 pixels would give 100.
        EXPECT_EQ(sprite->GetTexture()->Width(), 1280);
        EXPECT_EQ(sprite->GetTexture()->Height(), 720);
        EXPECT_NEAR(sprite->WorldSize().x, 19.2f, 1e-3f);
        EXPECT_NEAR(sprite->WorldSize().y, 10.8f, 1e-3f);
    }
}

TEST_F(MatchContentTest, MatchSettingsPointAtTheirNodes) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* scene = root->GetComponent<SvScene_MainGame>();
    ASSERT_NE(scene, nullptr);
    // The board and quiz components sit on the root node itself, beside the scene component, and
    // the handles must lead to exactly those instances.
    EXPECT_EQ(scene->Level.Get(), root->GetComponent<SvLevel>());
    EXPECT_EQ(scene->Quiz.Get(), root->GetComponent<SvQuiz>());

    const auto& s = scene->Setting;
    Node* post = s.PostMainGame.Get();
    ASSERT_NE(post, nullptr);
    // Pairs a setting's name with its node, so a failure in the loop below says which popup is
    // meant.
    struct Popup {
        const char* name;
        Node* node;
    };
    // Five settings hold nodes, but Popup_Result holds a component, so its node is taken after a
    // check for null. A missing one then fails in the loop with its name.
    const Popup popups[] = {{"Popup_RegenerateBlock", s.Popup_RegenerateBlock.Get()},
                            {"Popup_Help", s.Popup_Help.Get()},
                            {"Popup_Pause", s.Popup_Pause.Get()},
                            {"Popup_Start", s.Popup_Start.Get()},
                            {"Popup_ComingSoon", s.Popup_ComingSoon.Get()},
                            {"Popup_Result", s.Popup_Result ? &s.Popup_Result->GetNode() : nullptr}};
    // Collects the nodes to catch two settings that lead to the same popup, which the checks on a
    // single popup would let through.
    std::set<Node*> distinct;
    for (const Popup& p : popups) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.node, nullptr);
        EXPECT_EQ(p.node->Parent(), post) << "popups live on the front layer";
        EXPECT_FALSE(p.node->ActiveSelf()) << "popups start hidden";
        distinct.insert(p.node);
    }
    EXPECT_EQ(distinct.size(), std::size(popups));
    // The pause popup's blur goes in at its sibling index - 1: it cannot be the first child.
    EXPECT_GT(s.Popup_Pause->SiblingIndex(), 0);
    ASSERT_NE(s.PopupStart_Text.Get(), nullptr);
    EXPECT_TRUE(IsBelow(&s.PopupStart_Text->GetNode(), s.Popup_Start.Get()));
    // The start text must have markup switched on, otherwise any tags in it would be shown as
    // plain characters.
    EXPECT_TRUE(s.PopupStart_Text->richText);

    ASSERT_NE(s.ComboRoot.Get(), nullptr);
    ASSERT_NE(s.ComboTemplate, nullptr);
    EXPECT_NE(s.ComboRoot->GetComponentInParent<Canvas>(true), nullptr)
        << "combo texts are placed on a canvas";
    // Built under ComboRoot, the parent the settings name for it, and not under the general
    // holder.
    Node* combo = s.ComboTemplate->Instantiate(engine, s.ComboRoot.Get());
    ASSERT_NE(combo, nullptr);
    // The text may sit on the template's root or on a node below it; the root is preferred.
    Text* comboText =
        combo->GetComponent<Text>() ? combo->GetComponent<Text>() : combo->GetComponentInChildren<Text>(true);
    ASSERT_NE(comboText, nullptr);
    EXPECT_FALSE(comboText->raycastTarget) << "a combo text must not swallow taps on the board";
}

TEST_F(MatchContentTest, BonusBadgesSitBesideTheScoreAndTheClockAndPointAtTheirTexts) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    const std::pair<const char*, eAbnormalType> badges[] = {
        {"HUDCanvas/ScoreBonusBadge", eAbnormalType::Score},
        {"HUDCanvas/TimerBonusBadge", eAbnormalType::Timer}};
    // Runs parallel to `badges`: entry i is the display that badge i belongs to, so the two lists
    // must keep the same order.
    const char* beside[] = {"HUDCanvas/ScoreGroup", "HUDCanvas/TimerGroup"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(badges[i].first);
        Node* node = root->Find(badges[i].first);
        ASSERT_NE(node, nullptr);
        auto* badge = node->GetComponent<SvBonusBadge>();
        ASSERT_NE(badge, nullptr);
        // Ties the badge to its bonus kind. Swapping the two would leave both badges in place but
        // make them show the wrong bonus.
        EXPECT_EQ(badge->abnormalType, badges[i].second);
        ASSERT_TRUE(badge->Panel && badge->Label && badge->Seconds);
        EXPECT_TRUE(IsBelow(&badge->Label->GetNode(), badge->Panel.Get()));
        EXPECT_TRUE(IsBelow(&badge->Seconds->GetNode(), badge->Panel.Get()));
        // Right under the group it belongs to, the same width.
        Node* group = root->Find(beside[i]);
        ASSERT_NE(group, nullptr);
        ScreenRect g = OnScreen(*group->GetComponent<RectTransform>());
        ScreenRect b = OnScreen(*node->GetComponent<RectTransform>());
        // One point of slack on either side allows for rounding. Left and right edges that both
        // agree give the equal width as well.
        EXPECT_NEAR(b.left, g.left, 1);
        EXPECT_NEAR(b.right, g.right, 1);
        // With y pointing up, the gap is the group's bottom minus the badge's top: 900 and 890
        // give 10, which passes. It must be more than 0 and less than 20 points.
        EXPECT_GT(g.bottom - b.top, 0) << Describe(b) << " overlaps " << Describe(g);
        EXPECT_LT(g.bottom - b.top, 20) << Describe(b) << " is far from " << Describe(g);
    }
}

TEST_F(MatchContentTest, BoardAndQuizSettingsAreSet) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<SvLevel>();
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->Setting.BlockBGRoot.Get(), nullptr);
    EXPECT_NE(level->Setting.BlockMainRoot.Get(), nullptr);
    // Background cells and blocks need separate parents; one node used for both would pass the two
    // null checks above.
    EXPECT_NE(level->Setting.BlockBGRoot.Get(), level->Setting.BlockMainRoot.Get());
    ASSERT_NE(level->Setting.BlockBGTemplate, nullptr);
    ASSERT_NE(level->Setting.BlockMainTemplate, nullptr);
    // The spacing is added to the cell's size to get the distance between cells, so a value above
    // zero keeps neighbours from touching.
    EXPECT_GT(level->Spacing.x, 0);
    EXPECT_GT(level->Spacing.y, 0);

    auto* quiz = root->GetComponent<SvQuiz>();
    ASSERT_NE(quiz, nullptr);
    const auto& q = quiz->Setting;
    ASSERT_NE(q.QuestionText.Get(), nullptr);
    ASSERT_NE(q.QuestionRoot.Get(), nullptr);
    EXPECT_TRUE(IsBelow(&q.QuestionText->GetNode(), &q.QuestionRoot->GetNode()));
    EXPECT_TRUE(q.QuestionText->wrap) << "two-line questions wrap";
    for (const auto& group : q.AnswerRoots) {
        ASSERT_NE(group.Get(), nullptr);
        EXPECT_TRUE(IsBelow(group.Get(), &q.QuestionRoot->GetNode()));
    }
    // The two groups must be separate nodes. Index 0 holds the four text answers and index 1 the
    // two picture answers, as the loops below check.
    EXPECT_NE(q.AnswerRoots[0].Get(), q.AnswerRoots[1].Get());

    // Answer i sits on the button that answers i + 1: the mark goes to where the pupil pressed.
    auto answerOf = [](const Node* n) -> int {
        // Climbs from the text or picture to the nearest button, and that first button decides. If
        // it has no OnClick_Answer with a single argument the result is -1, which matches no
        // answer, and buttons further up are not tried.
        for (; n; n = n->Parent())
            if (auto* b = n->GetComponent<Button>()) {
                for (const MethodBinding& m : b->onClick)
                    if (m.method == "OnClick_Answer" && m.args.size() == 1) return m.args[0].get<int>();
                return -1;
            }
        return -1;
    };
    // The array counts from 0 and the button's argument from 1, so the text at index 2 must sit on
    // the button that sends 3.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("text answer " + std::to_string(i + 1));
        ASSERT_NE(q.AnswerType1Texts[i].Get(), nullptr);
        EXPECT_TRUE(IsBelow(&q.AnswerType1Texts[i]->GetNode(), q.AnswerRoots[0].Get()));
        EXPECT_EQ(answerOf(&q.AnswerType1Texts[i]->GetNode()), i + 1);
    }
    // The picture answers follow the same rule with two entries: index 0 sends 1 and index 1 sends
    // 2.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("picture answer " + std::to_string(i + 1));
        ASSERT_NE(q.AnswerType2Images[i].Get(), nullptr);
        EXPECT_TRUE(IsBelow(&q.AnswerType2Images[i]->GetNode(), q.AnswerRoots[1].Get()));
        EXPECT_EQ(answerOf(&q.AnswerType2Images[i]->GetNode()), i + 1);
    }
    ASSERT_NE(q.OXImage[0].Get(), nullptr);
    ASSERT_NE(q.OXImage[1].Get(), nullptr);
    // The fill settings are checked for index 0 alone. Index 1 has to be set but may be drawn in
    // another way.
    EXPECT_EQ(q.OXImage[0]->type, Image::Type::Filled) << "the right mark is drawn by its fill";
    EXPECT_EQ(q.OXImage[0]->fillMethod, Image::FillMethod::Radial360);
    for (const auto& mark : q.OXImage)
        EXPECT_FALSE(mark->raycastTarget) << "a mark must not block the answers";
}

TEST_F(MatchContentTest, TalkStageAndCharactersAreSet) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* talk = root->GetComponentInChildren<SvTalkManager>(true);
    ASSERT_NE(talk, nullptr);
    EXPECT_NE(root->GetComponentInChildren<SvAbnormalManager>(true), nullptr);
    const auto& t = talk->Setting;
    for (const auto& r : t.Root)
        ASSERT_NE(r.Get(), nullptr);
    ASSERT_NE(t.TextFrameImage.Get(), nullptr);
    ASSERT_NE(t.TalkText.Get(), nullptr);
    // The text has to be a descendant of the frame so that it moves and hides together with it.
    EXPECT_TRUE(IsBelow(&t.TalkText->GetNode(), &t.TextFrameImage->GetNode()));
    EXPECT_TRUE(t.TalkText->richText);

    // What one character's template must hold: the line it speaks and the values of the bonus it
    // brings.
    struct Expected {
        const char* talk;
        eAbnormalType type;
        float duration;
        int maxStack;
        float param0;
    };
    // In the order of kCharacters. The spoken lines repeat some of the numbers: the first promises
    // a doubled score and has param0 2, the second says the clock stops for 8 seconds and has
    // duration 8. A change to one of these values needs the line changed too.
    const Expected expected[] = {
        {"정답이에요! 지금부터 <color=#FFD43B>점수가 두 배</color>가 돼요!", eAbnormalType::Score, 12, 3, 2},
        {"시간아 멈춰라! <color=#74C0FC>8초 동안 시계가 멈춰요.</color>", eAbnormalType::Timer, 8, 1, 0},
        {"짜잔! 보드에 <color=#FFA94D>폭탄 블록</color>을 숨겨 두었어!", eAbnormalType::Bomb, 1, 1,
         static_cast<float>(eBombType::Shape)},
    };
    // Measured once, before any character is built, and compared with each of them below. The
    // ASSERT comes first because a frame that is off the screen would make the overlap checks pass
    // without meaning.
    const ScreenRect frame = OnScreen(t.TextFrameImage->GetRectTransform());
    ASSERT_TRUE(frame.Inside(kScreen)) << Describe(frame);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kCharacters[i]);
        ASSERT_NE(t.CharacterTemplates[i], nullptr);
        // Built like the talk manager builds it: under the left root, then placed on stage.
        Node* c =
            t.CharacterTemplates[i]->Instantiate(engine, t.Root[static_cast<int>(eDirection::Left)].Get());
        ASSERT_NE(c, nullptr);
        auto* data = c->GetComponent<SvCharacterData>();
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->CharacterImage.Get(), nullptr);
        EXPECT_EQ(&data->CharacterImage->GetNode(), c) << "the image moves in the unmirrored root's space";
        EXPECT_EQ(data->Talk, expected[i].talk);
        // A share of the screen's width, not points: 0.16 * 1920 = 307.2 points to the right when
        // the character comes on stage. The y share of 0 keeps its height unchanged.
        EXPECT_FLOAT_EQ(data->MoveRate.x, 0.16f);
        EXPECT_FLOAT_EQ(data->MoveRate.y, 0.0f);
        // The template's values reach the record when the node is created; read what it wrote.
        const FieldInfo* field = TypeRegistry::Find<SvCharacterData>()->FindField("Abnormal");
        ASSERT_NE(field, nullptr);
        // The field is found by its registered name and the cast is unchecked, so renaming
        // "Abnormal" fails the ASSERT above, while a change of its type has to be repeated here by
        // hand.
        const auto* abnormal = static_cast<const SvAbnormal*>(field->address(data));
        EXPECT_EQ(abnormal->abnormalType, expected[i].type);
        EXPECT_FLOAT_EQ(abnormal->Duration, expected[i].duration);
        EXPECT_EQ(abnormal->MaxStackCount, expected[i].maxStack);
        EXPECT_FLOAT_EQ(abnormal->Param[0], expected[i].param0);

        // Off stage it is centred on the screen's edge; on stage it stays on screen beside the frame.
        RectTransform& rect = data->CharacterImage->GetRectTransform();
        // Left plus right is twice the centre, so a sum near 0 puts the centre on the left edge:
        // -200 and 200 pass. A tolerance of 1 on the sum allows the centre to be half a point off.
        EXPECT_NEAR(OnScreen(rect).left + OnScreen(rect).right, 0.0f, 1.0f);
        // Moves the image as the stage does, along x, and keeps the height the template gave it.
        // The rectangle is measured again afterwards, since the earlier one was taken off stage.
        rect.SetAnchoredPosition({data->MoveRate.x * kScreenWidth, rect.AnchoredPosition().y});
        const ScreenRect onStage = OnScreen(rect);
        EXPECT_TRUE(onStage.Inside(kScreen)) << Describe(onStage);
        EXPECT_FALSE(onStage.Overlaps(frame)) << Describe(onStage) << " over the frame " << Describe(frame);
        // The overlap check alone would also accept a character floating over the frame. Requiring
        // its lower edge to be below the frame's top rules that out.
        EXPECT_LT(onStage.bottom, frame.top) << "the character stands beside the frame, not above it";
    }
    // The right root is at the right edge, where a mirrored character moves to -MoveRate.
    const ScreenRect right =
        OnScreen(*t.Root[static_cast<int>(eDirection::Right)]->GetComponent<RectTransform>());
    // Points at x = 1920, the mirror image of the left root at x = 0, so a mirrored character
    // starts centred on the right edge in the same way.
    EXPECT_NEAR(right.left, kScreenWidth, 1.0f);
}

TEST_F(MatchContentTest, ResultPopupAndEffectArraysAreSet) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* result = root->GetComponentInChildren<SvPopup_Result>(true);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->OutGlowImage.Get(), nullptr);
    for (int i = 0; i < SvPopup_Result::LayoutCount; ++i) {
        SCOPED_TRACE("layout " + std::to_string(i));
        Node* layout = result->ResultRoot[i].Get();
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(IsBelow(layout, &result->GetNode()));
        // A layout needs its own sprite at the same index as its root.
        EXPECT_NE(result->Sprites[i], nullptr);
        // Each layout shows its own numbers.
        for (const Handle<Text>* text :
             {&result->ScoreTexts[i], &result->CorrectAnswerTexts[i], &result->WrongTexts[i]}) {
            ASSERT_NE(text->Get(), nullptr);
            EXPECT_TRUE(IsBelow(&(*text)->GetNode(), layout));
        }
    }
    // The per-layout checks would pass if both roots were the same node, so they are compared
    // here.
    EXPECT_NE(result->ResultRoot[0].Get(), result->ResultRoot[1].Get());

    auto* effects = root->GetComponentInChildren<SvEffectManager>(true);
    ASSERT_NE(effects, nullptr);
    const TypeInfo* fruit = TypeRegistry::Find<eFruitType>();
    ASSERT_NE(fruit, nullptr);
    // Gathers the parent of each kind's pops. Its size is compared with the number of kinds after
    // the loop, which fails if two kinds share a parent.
    std::set<Node*> parents;
    for (int i = 0; i < SvEffectManager::FruitKindCount; ++i) {
        // Looks the kind up by number, so the enum must have a member for each value from 0 up to
        // FruitKindCount - 1. A gap in the numbering stops the test here.
        const EnumMember* kind = fruit->FindEnumMember(static_cast<std::int64_t>(i));
        ASSERT_NE(kind, nullptr);
        SCOPED_TRACE(kind->name);
        ASSERT_NE(effects->ObjectRoot.DestroyRoots[i].Get(), nullptr);
        parents.insert(effects->ObjectRoot.DestroyRoots[i].Get());
        // The array index and the fruit's number are the same thing. Reordering the templates in
        // the scene would give a block the pop of another kind, which the name check below
        // catches.
        const auto& pop = effects->Templates.DestroyBlocks[i];
        ASSERT_NE(pop, nullptr);
        // The pop of each kind is in that kind's colour: the list follows the fruit numbering.
        EXPECT_NE(SvEffectManager::TemplateName(*pop).find("Destroy_" + kind->name), std::string::npos)
            << SvEffectManager::TemplateName(*pop);
        Node* burst = pop->Instantiate(engine, holder);
        ASSERT_NE(burst, nullptr);
        auto* effect = burst->GetComponentInChildren<SvEffectBase>(true);
        ASSERT_NE(effect, nullptr);
        EXPECT_GT(effect->Duration, 0) << "a pop ends by itself";
        auto systems = burst->GetComponentsInChildren<ParticleSystem>(true);
        ASSERT_FALSE(systems.empty());
        for (ParticleSystem* ps : systems) {
            EXPECT_FALSE(ps->looping);
            // Compares the longest possible lifetime with the effect's own: with a Duration of
            // 0.5, particles may live for up to 1.5 seconds.
            EXPECT_LE(ps->startLifetime.max, effect->Duration + 1.0f) << "its particles die out soon after";
        }
    }
    EXPECT_EQ(parents.size(), static_cast<std::size_t>(SvEffectManager::FruitKindCount));
    ASSERT_NE(effects->Templates.StarGoal, nullptr);
    Node* star = effects->Templates.StarGoal->Instantiate(engine, holder);
    ASSERT_NE(star, nullptr);
    auto* starEffect = star->GetComponentInChildren<SvEffectBase>(true);
    ASSERT_NE(starEffect, nullptr);
    EXPECT_GT(starEffect->Duration, 0);
}

// The score display puts the star effect at a star image's position (a screen point, the star
// being on a screen canvas) and the board puts a pop at a block's world position: each effect
// must draw around the point it is given, under the manager's plain world node.
TEST_F(MatchContentTest, EffectsDrawAroundThePointTheyArePlacedAt) {
    Node* cameraNode = engine.CreateNode("Camera");
    // World positions reach the screen through this camera. Its half-height has to be the one
    // kPixelsPerUnit was worked out from, or the expected points below would be wrong.
    cameraNode->AddComponent<Camera>()->orthographicSize = kOrthographicSize;
    // A node of its own instead of the fixture's holder: the holder is inactive, and effects under
    // it would not run or draw.
    Node* manager = engine.CreateNode("Effects");

    // One effect with the place it is given and the place where its drawing has to appear.
    struct Case {
        const char* effect;
        Vector3 placedAt;    // the position the caller gives the effect's node
        Vector2 drawnAround; // where that is on the screen, in draw-list points (y down)
        float spread;        // how far from it the effect may draw
    };
    // The star is given a screen point with y up, so 900 becomes 1080 - 900 = 180 in the draw
    // list. The pop is given a world position: (2, -3) becomes 960 + 2 * 40 = 1040 and 540 + 3 *
    // 40 = 660. Both may draw less than 200 points away.
    const Case cases[] = {
        {"Prefabs/Match/Effects/StarGoal", {150, 900, 0}, {150, 180}, 200},
        {"Prefabs/Match/Effects/Destroy_Red",
         {2, -3, 0},
         {960 + 2 * kPixelsPerUnit, 540 + 3 * kPixelsPerUnit},
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Node* effect = Template(c.effect)->Instantiate(engine, manager);
        ASSERT_NE(effect, nullptr);
        effect->GetTransform().SetPosition(c.placedAt);
        // Two steps of 1/30 second play about 0.067 seconds, and the frame of the second one is
        // measured. The spread therefore holds for the start of the effect and says nothing about
        // how far its particles fly later.
        engine.Step(1.0f / 30.0f);
        engine.Step(1.0f / 30.0f);
        int vertices = 0;
        // Looks at every vertex of the whole frame, not just those of the effect. This works
        // because the nodes of the match are not built in this test, leaving the effect as the one
        // thing to draw.
        for (const DrawCommand& command : RenderSystem::Of(engine)->Frame().commands)
            for (const DrawVertex& v : command.vertices) {
                ++vertices;
                EXPECT_LT(std::hypot(v.position.x - c.drawnAround.x, v.position.y - c.drawnAround.y),
                          c.spread)
                    << command.NodeName() << " draws at " << v.position.x << ", " << v.position.y;
            }
        // With no vertices the loop above checks nothing and would pass, so an effect that draws
        // nothing must fail here.
        EXPECT_GT(vertices, 0) << "nothing drawn";
        // Removed at once, so that the next case's frame holds no vertices of this effect, which
        // would lie far from the next expected point.
        engine.DestroyImmediate(effect);
    }
}

// ---- buttons ----

TEST_F(MatchContentTest, EveryButtonCallsARegisteredMethod) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    // Passing true takes in the buttons of hidden popups, which are the larger part of the list
    // below.
    auto buttons = root->GetComponentsInChildren<Button>(true);
    ASSERT_FALSE(buttons.empty());
    std::set<std::string> calls;
    for (Button* b : buttons) {
        const std::string where = PathOf(&b->GetNode(), root);
        SCOPED_TRACE(where);
        ASSERT_FALSE(b->onClick.empty()) << "a button that does nothing";
        for (const MethodBinding& m : b->onClick) {
            ASSERT_NE(m.target.Get(), nullptr);
            // The type is that of the object the binding points at, so the method is looked up on
            // the component that will receive the call.
            const TypeInfo* type = TypeRegistry::TypeOf(*m.target.Get());
            ASSERT_NE(type, nullptr);
            // One overload with the right number of parameters is enough. Names and counts are
            // compared but not the types of the arguments.
            bool fits = false;
            for (const MethodInfo* info : type->FindMethods(m.method))
                fits |= info->parameters.size() == m.args.size();
            EXPECT_TRUE(fits) << type->FullName() << "." << m.method << " with " << m.args.size()
                              << " argument(s)";
            std::string call = m.method;
            // Arguments are added in their JSON form, so the number 1 gives "OnClick_Answer 1",
            // while a string would appear with its quotes.
            for (const auto& a : m.args)
                call += " " + a.dump();
            // A button with several bindings adds an entry for each, and each can be looked up on
            // its own.
            calls.insert(PathOf(&b->GetNode(), root) + " -> " + call);
        }
        // Both sides must reach 96 points. This is the button's own rectangle, before any scale on
        // its node.
        EXPECT_GE(b->GetNode().GetComponent<RectTransform>()->Size().y, 96.0f)
            << "a touch target for small fingers";
        EXPECT_GE(b->GetNode().GetComponent<RectTransform>()->Size().x, 96.0f);
    }
    // What each of the match's buttons must do.
    const char* expected[] = {
        "HUDCanvas/PauseButton -> OnClick_Pause",
        "HUDCanvas/HelpButton -> OnClick_Help",
        "PostMainGame/Popup_Start/Panel/StartButton -> OnClick_OK",
        "PostMainGame/Popup_Help/Panel/ContinueButton -> OnClick_Continue 1",
        "PostMainGame/Popup_Pause/Panel/ContinueButton -> OnClick_Continue 2",
        "PostMainGame/Popup_Pause/Panel/HomeButton -> OnClick_BackHome",
        "PostMainGame/Popup_Pause/Panel/SoundButton -> OnClick_Open",
        "PostMainGame/Popup_Pause/SoundPanel/Overlay/Panel/Music -> OnClick_Music",
        "PostMainGame/Popup_Pause/SoundPanel/Overlay/Panel/Effects -> OnClick_Effects",
        "PostMainGame/Popup_Pause/SoundPanel/Overlay/Panel/Volume -> OnClick_Volume",
        "PostMainGame/Popup_Pause/SoundPanel/Overlay/Panel/Close -> OnClick_Close",
        "PostMainGame/Popup_ComingSoon/Panel/OkButton -> OnClick_Continue 3",
        "PostMainGame/Popup_ComingSoon/Panel/CloseButton -> OnClick_CloseComingSoon",
        "PostMainGame/Popup_Result/Buttons/ExitButton -> OnClick_Exit",
        "PostMainGame/Popup_Result/Buttons/RankInfoButton -> OnClick_RankInfo",
        "PostMainGame/Popup_Result/Buttons/SubStageButton -> OnClick_SubStage",
        "QuizCanvas/QuestionRoot/Answers_Pick/Answer1 -> OnClick_Answer 1",
        "QuizCanvas/QuestionRoot/Answers_Pick/Answer2 -> OnClick_Answer 2",
        "QuizCanvas/QuestionRoot/Answers_Pick/Answer3 -> OnClick_Answer 3",
        "QuizCanvas/QuestionRoot/Answers_Pick/Answer4 -> OnClick_Answer 4",
        "QuizCanvas/QuestionRoot/Answers_OX/Answer_O -> OnClick_Answer 1",
        "QuizCanvas/QuestionRoot/Answers_OX/Answer_X -> OnClick_Answer 2",
    };
    // Works in one direction: each listed call must exist, while further buttons in the scene are
    // allowed. The number passed to OnClick_Continue tells the popups apart, 1 for help, 2 for
    // pause and 3 for coming soon, and the O and X buttons send answers 1 and 2.
    for (const char* call : expected)
        EXPECT_TRUE(calls.count(call)) << "missing: " << call;
}

// ---- the block ----

TEST_F(MatchContentTest, BlockTemplateCanBePickedAndAnimated) {
    Node* block = Instantiate("Prefabs/Match/Block");
    ASSERT_NE(block, nullptr);
    auto* sv = block->GetComponent<SvBlock>();
    auto* sprite = block->GetComponent<SpriteRenderer>();
    auto* collider = block->GetComponent<BoxCollider2D>();
    auto* animator = block->GetComponent<Animator>();
    ASSERT_NE(sv, nullptr);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(collider, nullptr);
    ASSERT_NE(animator, nullptr);
    // The handle must lead to the animator on this same block, whose triggers are checked below.
    EXPECT_EQ(sv->Setting.AnimController.Get(), animator);
    ASSERT_NE(sprite->sprite, nullptr);

    // The collider covers the drawn block.
    const Vector3 scale = block->GetTransform().LocalScale();
    // The sprite's size before the node's scale. Both sides of the comparison are multiplied by
    // that scale, so the tolerance of 0.05 is in world units as the block is seen.
    const Vector2 drawn = sprite->sprite->WorldSize();
    EXPECT_NEAR(collider->size.x * scale.x, drawn.x * scale.x, 0.05f);
    EXPECT_NEAR(collider->size.y * scale.y, drawn.y * scale.y, 0.05f);

    struct Trigger {
        const char* name;
        bool loops;
        float frameRate; // 0: every frame; the hint's slow pulse plays on for seconds at fewer
    };
    for (const Trigger& trigger :
         {Trigger{"Wrong", false, 0}, Trigger{"Bomb", false, 0}, Trigger{"Falling", false, 0},
          Trigger{"Hint", true, 30}, Trigger{"Reset", false, 0}}) {
        SCOPED_TRACE(trigger.name);
        // A trigger leads to its clip by name in two steps, first the trigger's entry and then the
        // clip it names. Either name can be wrong, so both lookups are asserted.
        auto it = std::find_if(animator->triggers.begin(), animator->triggers.end(),
                               [&](const AnimatorTrigger& t) { return t.trigger == trigger.name; });
        ASSERT_NE(it, animator->triggers.end());
        const AnimationClip* clip = animator->FindClip(it->clip);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->loop, trigger.loops);
        // Compared exactly, which is fine because 0 and 30 are both exact as floats.
        EXPECT_EQ(clip->frameRate, trigger.frameRate);
        EXPECT_GT(clip->Length(), 0);
        EXPECT_LT(clip->Length(), 1.0f) << "block animations are quick";
        // Every clip starts and ends at the block's resting pose, so none leaves it stretched.
        for (float time : {0.0f, clip->Length()}) {
            // A clip without scale keys has nothing to compare, so the check is skipped; the same
            // goes for rotation below.
            if (!clip->scaleKeys.empty()) {
                Vector3 s = AnimationClip::Sample(clip->scaleKeys, time);
                // The keys hold the final scale and not a factor, so they are compared with the
                // block's own. Changing the scale in the block's template means changing the first
                // and last keys of these clips too.
                EXPECT_NEAR(s.x, scale.x, 1e-4f) << "at " << time;
                EXPECT_NEAR(s.y, scale.y, 1e-4f) << "at " << time;
            }
            if (!clip->rotationKeys.empty()) {
                EXPECT_NEAR(AnimationClip::Sample(clip->rotationKeys, time), 0, 1e-4f) << "at " << time;
            }
        }
        EXPECT_TRUE(clip->alphaKeys.empty()) << "a block never fades by animation";
    }
}

// ---- layout ----

// Every board size of the catalogue, fitted to the play area, stays on the screen and clear of
// the head-up display; the smallest boards are drawn clearly larger than the templates' size.
TEST_F(MatchContentTest, EveryBoardFillsThePlayAreaClearOfTheHeadUpDisplay) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<SvLevel>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->Setting.BlockBGTemplate, nullptr);
    // One background cell is built to measure it, because the grid's step follows from the drawn
    // cell and the level's spacing.
    Node* cell = level->Setting.BlockBGTemplate->Instantiate(engine, holder);
    ASSERT_NE(cell, nullptr);
    auto* cellSprite = cell->GetComponent<SpriteRenderer>();
    ASSERT_NE(cellSprite, nullptr);
    ASSERT_NE(cellSprite->sprite, nullptr);
    const Vector2 cellSize = cellSprite->BoundsSize();
    // The distance between the centres of neighbouring cells. 96 points are 96 / 40 = 2.4 units,
    // and the tolerance of 4 points allows 0.1 units either way.
    const Vector2 pitch{cellSize.x + level->Spacing.x, cellSize.y + level->Spacing.y};
    EXPECT_NEAR(pitch.x * kPixelsPerUnit, 96.0f, 4.0f) << "cells of about 96 px at the templates' size";

    // Has to run before StageInfos is read below.
    SvNetDataCenter::InitDatas();
    // Keyed by width and height, so many stages shrink to one entry per board size. For stages of
    // equal size the last one visited stands for the rest, with its Offset.
    std::map<std::pair<int, int>, std::shared_ptr<SvNetData_LevelInfo>> sizes;
    for (const auto& grade : SvNetDataCenter::StageInfos)
        for (const auto& main : grade)
            for (const auto& sub : main)
                if (sub && sub->LevelInfo)
                    sizes[{sub->LevelInfo->Width, sub->LevelInfo->Height}] = sub->LevelInfo;
    ASSERT_FALSE(sizes.empty());

    Node* hud = root->Find("HUDCanvas");
    ASSERT_NE(hud, nullptr);
    // Takes hidden graphics too, since passing true includes them. A display that appears during
    // play must be clear of the board as well.
    std::vector<ScreenRect> hudRects;
    for (Graphic* g : hud->GetComponentsInChildren<Graphic>(true))
        hudRects.push_back(OnScreen(g->GetRectTransform()));
    ASSERT_FALSE(hudRects.empty());

    for (const auto& [size, info] : sizes) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second) + " board");
        // Half the board's size before fitting: half the span between the outermost centres, plus
        // half a cell for the part that reaches beyond them. With a step of 2.4, six columns put
        // the outer centres 2.4 * 5 / 2 = 6 units from the middle.
        const Vector2 half{pitch.x * (info->Width - 1) * 0.5f + cellSize.x * 0.5f,
                           pitch.y * (info->Height - 1) * 0.5f + cellSize.y * 0.5f};
        // Uses the level's own function, so the test measures the same fit and does not repeat its
        // arithmetic.
        const float scale =
            SvLevel::FitScale(half, info->Offset, level->FitAreaMin, level->FitAreaMax, level->MaxBoardScale);
        auto toScreenX = [](float x) { return kScreenWidth / 2 + x * kPixelsPerUnit; };
        auto toScreenY = [](float y) { return kScreenHeight / 2 + y * kPixelsPerUnit; };
        // The offset is the board's centre and stays where it is; the scale acts on the half size
        // alone. The camera stands at the origin, so world (0, 0) is (960, 540).
        const ScreenRect board{
            toScreenX(info->Offset.x - half.x * scale), toScreenY(info->Offset.y - half.y * scale),
            toScreenX(info->Offset.x + half.x * scale), toScreenY(info->Offset.y + half.y * scale)};
        EXPECT_TRUE(board.Inside(kScreen)) << Describe(board);
        for (const ScreenRect& r : hudRects)
            EXPECT_FALSE(r.Overlaps(board)) << Describe(r) << " covers " << Describe(board);
        // The board reaches the play area's edge on at least one side (it is as large as allowed)
        // unless the enlargement limit holds it back.
        if (scale < level->MaxBoardScale - 1e-4f)
            EXPECT_TRUE(std::fabs(board.bottom - toScreenY(level->FitAreaMin.y)) < 1 ||
                        std::fabs(board.left - toScreenX(level->FitAreaMin.x)) < 1)
                << "scale " << scale << ", " << Describe(board);
        // 36 cells are included, so a 6 x 6 board must be enlarged by at least half while a 6 x 7
        // board need not be.
        if (info->Width * info->Height <= 36) EXPECT_GE(scale, 1.5f) << "a small board is drawn large";
    }
}

TEST(SvLevelFitScaleTest, TheBoardGrowsOrShrinksToItsNearestEdge) {
    // `half` is the board's half size, `offset` its centre, and the area is given by its lower
    // left and upper right corners. A maxScale of 0 means no limit.
    struct Case {
        const char* what;
        Vector2 half, offset, areaMin, areaMax;
        float maxScale, expected;
    };
    // The scale is the smallest ratio of room to half size, measured from the offset centre. In
    // the first case there are 11 units down to -12, 13 up and 15 to the sides, so 11 / 5 = 2.2
    // wins. By the sides it is 15 / 10 = 1.5 against 12 / 2 = 6. The limit cuts 2.2 to 1.6, and
    // the wide board shrinks to 15 / 20 = 0.75. Input that cannot be fitted gives 1.
    const std::vector<Case> cases = {
        {"a square board limited by the bottom below a lowered centre",
         {5, 5},
         {0, -1},
         {-15, -12},
         {15, 12},
         0,
         11.0f / 5},
        {"limited by the sides", {10, 2}, {0, 0}, {-15, -12}, {15, 12}, 0, 1.5f},
        {"held back by the limit", {5, 5}, {0, -1}, {-15, -12}, {15, 12}, 1.6f, 1.6f},
        {"a board larger than the area shrinks", {20, 5}, {0, 0}, {-15, -12}, {15, 12}, 0, 0.75f},
        {"an empty area leaves it as it is", {5, 5}, {0, -1}, {0, 0}, {0, 0}, 1.6f, 1.0f},
        {"an area that does not hold the centre leaves it as it is",
         {5, 5},
         {0, -20},
         {-15, -12},
         {15, 12},
         0,
         1.0f},
        {"an empty board leaves it as it is", {0, 0}, {0, 0}, {-15, -12}, {15, 12}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(SvLevel::FitScale(c.half, c.offset, c.areaMin, c.areaMax, c.maxScale), c.expected, 1e-5);
    }
}

TEST_F(MatchContentTest, QuizBoardIsFullyShownAtZeroAndOutOfSightAtHideHeight) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* quiz = root->GetComponent<SvQuiz>();
    ASSERT_NE(quiz, nullptr);
    RectTransform* panel = quiz->Setting.QuestionRoot.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetNode().GetComponent<Image>(), nullptr) << "the board panel is drawn";

    // An anchored height of 0 is the shown position. The x from the template is kept, so its
    // placement is tested as well.
    panel->SetAnchoredPosition({panel->AnchoredPosition().x, 0});
    const ScreenRect shown = OnScreen(*panel);
    EXPECT_TRUE(shown.Inside(kScreen)) << Describe(shown);
    // Everything on the board (question, answers, marks) is inside the shown panel.
    for (RectTransform* part : panel->GetNode().GetComponentsInChildren<RectTransform>(true)) {
        SCOPED_TRACE(PathOf(&part->GetNode(), root));
        // Inside accepts equal edges, so a part that fills the whole panel passes. Both answer
        // groups are measured, whichever of them a quiz would show.
        EXPECT_TRUE(OnScreen(*part).Inside(shown)) << Describe(OnScreen(*part));
    }

    panel->SetAnchoredPosition({panel->AnchoredPosition().x, SvQuiz::NSetting::HideHeight});
    const ScreenRect hidden = OnScreen(*panel);
    // The panel's lower edge must be at or above 1080, the top of the screen. A taller panel or a
    // lower place in the scene needs a larger HideHeight.
    EXPECT_GE(hidden.bottom, kScreenHeight) << "still peeks in: " << Describe(hidden);
}

// Every question and every PICK choice of the shipped quiz table is read whole on the shipped
// board: the text's lines, at the board's font and size, stay inside its rectangle, and no
// character is a Hanja, which the board's rounded face does not have (it would show as a box).
TEST_F(MatchContentTest, EveryQuizOfTheTableFitsTheQuizBoard) {
    Node* root = Match();
    ASSERT_NE(root, nullptr);
    auto* board = root->GetComponent<SvQuiz>();
    ASSERT_NE(board, nullptr);
    Text* question = board->Setting.QuestionText.Get();
    ASSERT_NE(question, nullptr);

    // The shared instance is cleared before and after the import, so no table passes between this
    // test and another through it. The test reads its own table through the shared_ptr, which
    // keeps it alive after the second reset.
    KDataInfoManager::ResetInstance();
    auto table = std::make_shared<SvDataInfoManager>();
    table->ImportExcelDatas(
        KDataInfoManager::LoadExcel((kAssets / "Resources" / "DataInfo" / "QuizTable.xlsx").string()));
    KDataInfoManager::ResetInstance();
    // An empty table would let the loops below pass without checking a single question.
    ASSERT_FALSE(table->Quizzes().empty());

    // Puts the text on the real board and lets it lay itself out, so font, size and wrapping are
    // those of the scene. The next call overwrites it, and the tests' own fixture is thrown away
    // afterwards.
    auto expectFits = [](Text& text, const std::string& shown, const std::string& what) {
        text.SetText(shown);
        const TextLayout& layout = text.GetLayout();
        const RectF box = text.GetNode().GetComponent<RectTransform>()->Rect();
        // Wrapping does not guarantee the width, since a single long word can be wider than the
        // box, so the widest line is measured besides the height.
        float widest = 0;
        for (const TextLine& line : layout.lines)
            widest = std::max(widest, line.width);
        EXPECT_LE(layout.height, box.height)
            << what << " takes " << layout.lines.size() << " lines: \"" << shown << "\"";
        EXPECT_LE(widest, box.width) << what << ": \"" << shown << "\"";
        // Looks at whole code points, not bytes. Hangul syllables, U+AC00 to U+D7A3, lie outside
        // the three ranges and pass. The first range is wide: it also takes in kana, CJK
        // punctuation and single Hangul letters such as U+3131, so those fail too.
        for (char32_t c : Utf8::Decode(shown))
            EXPECT_FALSE((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || c >= 0x20000)
                << what << " has the Hanja U+" << std::hex << static_cast<std::uint32_t>(c) << std::dec
                << ": \"" << shown << "\"";
    };
    for (const auto& [grade, quizzes] : table->Quizzes()) {
        for (const auto& quiz : quizzes) {
            SCOPED_TRACE("key " + std::to_string(quiz->Key));
            // The board shows a written backslash-n as a line break.
            std::string shown = quiz->Question;
            // Replaces the two characters backslash and n by one line break until none is left.
            // The loop ends because the replacement contains no backslash. Without this step the
            // two characters would be measured as text and the line would not break.
            for (std::size_t at; (at = shown.find("\\n")) != std::string::npos;)
                shown.replace(at, 2, "\n");
            expectFits(*question, shown, "the question");
            // The other quiz types are done once the question has been checked; the four
            // parameters are read as answer texts for PICK alone.
            if (quiz->QuizType != eQuizType::PICK) continue;
            // In the order of the answer buttons, so choice i is measured in the text that sends i
            // + 1.
            const std::string* choices[] = {&quiz->CustomParam1, &quiz->CustomParam2, &quiz->CustomParam3,
                                            &quiz->CustomParam4};
            for (std::size_t i = 0; i < 4; ++i) {
                Text* answer = board->Setting.AnswerType1Texts[i].Get();
                ASSERT_NE(answer, nullptr);
                // Choices are measured as written in the table, without the line break replacement
                // the question gets.
                expectFits(*answer, *choices[i], "choice " + std::to_string(i + 1));
            }
        }
    }
}

} // namespace

} // namespace Kavro::Sorvane::Tests
