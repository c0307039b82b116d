/*
 * Runs the board as two parallel lists in row-major order, background cells and blocks, where a
 * block's Index must equal its place in the list. Init lays out the cells and then fills them with
 * blocks until a large enough fruit group exists. A tap enters at DestroyBlock, which collects a
 * group, empties its cells, scores, raises the score event and schedules gravity; when no move is
 * left after the fall, a rebuild follows. Delayed steps remember generation_ and give up when Init
 * or DestroyAll has raised it since.
 */
#include "match/board/SvLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/SvBase.h"
#include "data/SvNetDataCenter.h"
#include "data/SvNetData_LevelInfo.h"
#include "framework/core/KEventHandler.h"
#include "framework/core/KScheduler.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/util/KFormat.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilRandom.h"
#include "match/SvScene_MainGame.h"
#include "match/quiz/SvQuiz.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvLevel::NSetting, "Kavro.Sorvane.SvLevel.NSetting")
    .Field("BlockBGRoot", &SvLevel::NSetting::BlockBGRoot)
    .Field("BlockMainRoot", &SvLevel::NSetting::BlockMainRoot)
    .Field("BlockBGTemplate", &SvLevel::NSetting::BlockBGTemplate)
    .Field("BlockMainTemplate", &SvLevel::NSetting::BlockMainTemplate);
KAVRO_REGISTER_TYPE(SvLevel, "Kavro.Sorvane.SvLevel");

void SvLevel::Reflect(TypeBuilder<SvLevel>& type) {
    type.Base<SvBaseObject>()
        .Field("Setting", &SvLevel::Setting)
        .Field("_showHint", &SvLevel::_showHint)
        .Field("_blocks", &SvLevel::_blocks)
        .Field("_bgBlocks", &SvLevel::_bgBlocks)
        .Field("_hintBlocks", &SvLevel::_hintBlocks)
        .Field("Spacing", &SvLevel::Spacing)
        .Field("FitAreaMin", &SvLevel::FitAreaMin)
        .Field("FitAreaMax", &SvLevel::FitAreaMax)
        .Field("MaxBoardScale", &SvLevel::MaxBoardScale)
        .Field("_backBlockSize", &SvLevel::_backBlockSize)
        .Field("_mainBlockSize", &SvLevel::_mainBlockSize)
        .Field("_blockItv", &SvLevel::_blockItv)
        .Field("_levelInfo", &SvLevel::_levelInfo)
        .Field("_fruitTypes", &SvLevel::_fruitTypes)
        .Method("Init", &SvLevel::Init)
        .Method("DestroyAll", &SvLevel::DestroyAll)
        .Method("RegenerateBlocks", &SvLevel::RegenerateBlocks)
        .Method("ShowHintBlock", &SvLevel::ShowHintBlock)
        .Method("ResetHintBlock", &SvLevel::ResetHintBlock);
}

namespace {

constexpr float kFallSeconds = 0.35f;
constexpr float kGravityDelay = 0.1f;
constexpr float kRegenerateCheckDelay = 1.0f;
constexpr float kRegenerateDelay = 2.0f;
constexpr int kCreateRetries = 100;
// Rebuilds after the first one, so a single regenerateBlocks call tries up to 102 layouts.
constexpr int kRegenerateRetries = 101;
// Counts the blocks looked at, stones and bombs included, so on a board of more than 101 blocks a
// hint search can end without having seen them all.
constexpr int kHintExamineLimit = 101;
constexpr int kRandomBlockDraws = 101;
constexpr float kEffectVolume = 0.9f;
constexpr float kComboRise = 0.2f;
constexpr float kComboRiseSeconds = 0.5f;
constexpr float kComboFadeSeconds = 1.0f;

template <class T>
T* FindOnNode(Node& node) {
    if (T* found = node.GetComponent<T>()) return found;
    return node.GetComponentInChildren<T>(true);
}

// World size of a template's sprite: its pixels over its pixels per unit, times the template
// root's own scale. Measured on a copy that is never activated (nothing on it wakes up) and
// removed at once.
Vector2 TemplateSpriteSize(Engine& engine, const NodeTemplate* nodeTemplate) {
    // Zero is the answer for a missing template, a failed build or a template without a sprite;
    // the pitch is then made of Spacing alone.
    if (!nodeTemplate) return {};
    bool authoredActive = true;
    Node* probe = nodeTemplate->BuildInactive(engine, nullptr, authoredActive);
    if (!probe) return {};
    Vector2 size;
    if (SpriteRenderer* display = FindOnNode<SpriteRenderer>(*probe); display && display->sprite) {
        const Vector2 world = display->sprite->WorldSize();
        const Vector3 scale = probe->GetTransform().LocalScale();
        // The absolute value keeps a template mirrored by a negative scale from giving a negative
        // size. A sprite 1.2 units wide under a scale of -0.5 measures 0.6.
        size = {std::fabs(world.x * scale.x), std::fabs(world.y * scale.y)};
    }
    engine.DestroyImmediate(probe);
    return size;
}

void PlayEffect(const char* name, float volume = kEffectVolume) {
    if (KSoundManager* sound = KSoundManager::Instance()) sound->PlayEffectSync(name, volume, 0);
}

bool Contains(const std::vector<SvBlock*>& blocks, const SvBlock* block) {
    return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

void AddOnce(std::vector<SvBlock*>& blocks, SvBlock* block) {
    if (!Contains(blocks, block)) blocks.push_back(block);
}

} // namespace

// Largest uniform scale at which a board centred on `offset` stays inside the area. Half extent
// (4, 5), offset (0, 1) and area (-3, -4) to (3, 4) give 0.75 on the right and left, 0.6 at the
// top and 1 at the bottom, so the result is 0.6. A maxScale of 0 or less means no cap.
float SvLevel::FitScale(Vector2 halfExtent, Vector2 offset, Vector2 areaMin, Vector2 areaMax,
                        float maxScale) {
    const bool empty = !(areaMax.x > areaMin.x && areaMax.y > areaMin.y);
    const bool holdsOffset =
        offset.x > areaMin.x && offset.x < areaMax.x && offset.y > areaMin.y && offset.y < areaMax.y;
    // An area without size, a centre on or outside its edge, or a board without extent has no
    // meaningful fit; 1 keeps the template size. The test also keeps the divisions below away from
    // zero.
    if (empty || !holdsOffset || halfExtent.x <= 0 || halfExtent.y <= 0) return 1.0f;
    // Each edge of the board may reach its side of the area, measured from the fixed centre.
    float scale = std::min({(areaMax.x - offset.x) / halfExtent.x, (offset.x - areaMin.x) / halfExtent.x,
                            (areaMax.y - offset.y) / halfExtent.y, (offset.y - areaMin.y) / halfExtent.y});
    if (maxScale > 0) scale = std::min(scale, maxScale);
    return scale;
}

int SvLevel::MinDestroyBlockCount() const {
    return _levelInfo ? _levelInfo->MinDestroyCount : 0;
}

int SvLevel::width() const {
    return _levelInfo ? _levelInfo->Width : 0;
}

int SvLevel::height() const {
    return _levelInfo ? _levelInfo->Height : 0;
}

int SvLevel::cellCount() const {
    return width() * height();
}

// Null stands for three cases alike: an index off the board, an empty cell, and a block that has
// since been destroyed.
SvBlock* SvLevel::blockAt(int index) const {
    return index >= 0 && index < static_cast<int>(_blocks.size())
               ? _blocks[static_cast<std::size_t>(index)].Get()
               : nullptr;
}

Vector3 SvLevel::cellPosition(int index) const {
    if (index < 0 || index >= static_cast<int>(_bgBlocks.size())) return {};
    Node* cell = _bgBlocks[static_cast<std::size_t>(index)].Get();
    return cell ? cell->GetTransform().Position() : Vector3{};
}

// True only when a level is set, since width() and height() are 0 without one, and when both lists
// cover every cell. DestroyBlock and applyGravity read _levelInfo unchecked after this test.
bool SvLevel::gridReady() const {
    const int cells = cellCount();
    return cells > 0 && static_cast<int>(_blocks.size()) == cells &&
           static_cast<int>(_bgBlocks.size()) == cells;
}

eFruitType SvLevel::randomFruitType() const {
    if (_fruitTypes.empty()) return eFruitType::None;
    // The upper bound is exclusive: with four kinds in use the draw is 0 to 3.
    const int r = KUtil::RandomRange(0, static_cast<int>(_fruitTypes.size()));
    return _fruitTypes[static_cast<std::size_t>(r)];
}

// Forgets the previous board's lists but does not destroy its nodes; DestroyAll does that and has
// to come first when a board is already out. The cells must be laid out before the blocks, which
// take their positions from them.
void SvLevel::Init() {
    ++generation_;
    _showHint = false;
    _hintBlocks.clear();
    _levelInfo = SvNetDataCenter::GetCurrentLevelInfo();
    if (!_levelInfo) {
        KLogger::WriteError("SvLevel::Init - there is no level for the chosen stage; the board stays empty");
        _blocks.clear();
        _bgBlocks.clear();
        return;
    }
    if (_levelInfo->Width < 1 || _levelInfo->Height < 1) {
        KLogger::WriteError("SvLevel::Init - the level's board of {0} x {1} cells cannot be laid out",
                            _levelInfo->Width, _levelInfo->Height);
        _blocks.clear();
        _bgBlocks.clear();
        return;
    }
    createBackgroundBlocks();
    createBlocks();
}

void SvLevel::DestroyAll() {
    // Falls and regenerations still waiting belong to this board; they must not reach the next.
    ++generation_;
    for (Node* root : {Setting.BlockBGRoot.Get(), Setting.BlockMainRoot.Get()}) {
        if (!root) continue;
        // Counts down so that the remaining indices stay right even if a child leaves the root as
        // soon as it is destroyed.
        for (std::size_t i = root->ChildCount(); i-- > 0;)
            if (Node* child = root->Child(i)) GetEngine().Destroy(child);
    }
    _blocks.clear();
    _bgBlocks.clear();
    _hintBlocks.clear();
    _showHint = false;
}

void SvLevel::createBackgroundBlocks() {
    _bgBlocks.clear();
    if (!_levelInfo) return;
    if (!Setting.BlockBGTemplate) {
        KLogger::WriteError("SvLevel::createBackgroundBlocks - there is no background cell template");
        return;
    }
    const Vector2 templateSize = TemplateSpriteSize(GetEngine(), Setting.BlockBGTemplate.get());

    const int w = _levelInfo->Width;
    const int h = _levelInfo->Height;
    // The board is fitted to the play area by scaling both roots: cells and blocks keep their
    // templates (and their animations' absolute scales), and every position below is in world
    // units of the scaled board.
    const Vector2 templatePitch = templateSize + Spacing;
    // From the centre to the outer edge: half the distance between the first and last cell centres
    // plus half a sprite. Seven columns with sprite 1 and spacing 0.1 give 1.1 x 6 x 0.5 + 0.5 =
    // 3.8.
    const Vector2 halfExtent{templatePitch.x * static_cast<float>(w - 1) * 0.5f + templateSize.x * 0.5f,
                             templatePitch.y * static_cast<float>(h - 1) * 0.5f + templateSize.y * 0.5f};
    boardScale_ = FitScale(halfExtent, _levelInfo->Offset, FitAreaMin, FitAreaMax, MaxBoardScale);
    // Set before any cell is made, so that cells and blocks are created under the final scale.
    // Blocks go under the second root, which must match the first or they would not fit their
    // cells.
    for (Node* root : {Setting.BlockBGRoot.Get(), Setting.BlockMainRoot.Get()})
        if (root) root->GetTransform().SetLocalScale({boardScale_, boardScale_, 1.0f});
    _backBlockSize = templateSize * boardScale_;
    // The spacing is scaled along with the sprite; otherwise the gaps would keep their size while
    // the cells shrink, and the board would outgrow the fitted area.
    const Vector2 pitch = _backBlockSize + Spacing * boardScale_;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            // Row-major index with row 0 at the top, hence the negative y below. The rest of the
            // board code relies on this: the cell below i is i + w.
            const int i = column + row * w;
            Node* cell = Setting.BlockBGTemplate->Instantiate(GetEngine(), Setting.BlockBGRoot.Get());
            if (cell) {
                cell->SetName("BG " + std::to_string(i));
                cell->GetTransform().SetPosition(
                    {pitch.x * static_cast<float>(column), -pitch.y * static_cast<float>(row), 0.0f});
                if (SpriteRenderer* display = FindOnNode<SpriteRenderer>(*cell))
                    display->sortingOrder = SvBase::BlockBGSortingOrder;
            }
            // A failed cell is stored as an empty handle, which keeps every later cell at its own
            // index.
            _bgBlocks.emplace_back(cell);
        }
    }

    // Moves the grid from its first cell at the origin to being centred on the offset. With seven
    // columns and pitch 1.1, half.x is 3.3, so the columns run from offset - 3.3 to offset + 3.3.
    // Rows go downward, so y is shifted up instead.
    const Vector2 half{pitch.x * static_cast<float>(w - 1) * 0.5f,
                       pitch.y * static_cast<float>(h - 1) * 0.5f};
    const Vector2 offset = _levelInfo->Offset;
    for (const Handle<Node>& handle : _bgBlocks) {
        Node* cell = handle.Get();
        if (!cell) continue;
        const Vector3 p = cell->GetTransform().Position();
        cell->GetTransform().SetPosition({p.x - half.x + offset.x, p.y + half.y + offset.y, p.z});
    }

    // Neighbouring centres; a board of one column or one row has no neighbour to measure, so
    // the pitch stands in for it.
    _blockItv = pitch;
    // Both distances come out positive: x is right minus left, y is upper minus lower.
    // applyGravity adds the y distance to place new blocks above the board.
    if (w >= 2) _blockItv.x = cellPosition(1).x - cellPosition(0).x;
    if (h >= 2) _blockItv.y = cellPosition(0).y - cellPosition(w).y;
}

// Exactly StoneCount stones, limited to the number of cells, and fruits for the rest: 36 cells
// with 5 stones give 5 and 31. The list is ordered, stones first, so callers shuffle it before
// use.
std::vector<eBlockType> SvLevel::makeKindList() const {
    const int cells = cellCount();
    const int stones = std::clamp(_levelInfo ? _levelInfo->StoneCount : 0, 0, cells);
    std::vector<eBlockType> kinds(static_cast<std::size_t>(stones), eBlockType::Stone);
    kinds.insert(kinds.end(), static_cast<std::size_t>(cells - stones), eBlockType::Fruit);
    return kinds;
}

// Shuffles the six fruit kinds and keeps the first UseFruitCount of them. It runs again for each
// rebuild, so a regenerated board may use other kinds than the one before.
void SvLevel::pickFruitTypes() {
    _fruitTypes.clear();
    std::vector<eFruitType> all;
    for (int f = 0; f < static_cast<int>(eFruitType::Max); ++f)
        all.push_back(static_cast<eFruitType>(f));
    KUtil::Shuffle(all);
    const int use = std::clamp(_levelInfo ? _levelInfo->UseFruitCount : 0, 0, static_cast<int>(all.size()));
    _fruitTypes.assign(all.begin(), all.begin() + use);
}

// Takes one entry off the front of `kinds` per call, so a full pass over the board uses up the
// stone quota exactly. _fruitTypes must be picked beforehand, or fruits come out with kind None.
SvBlockData SvLevel::makeBlockData(int index, std::vector<eBlockType>& kinds) const {
    SvBlockData data;
    data.Score = 10;
    if (kinds.empty()) {
        data.BlockType = eBlockType::Fruit;
    } else {
        data.BlockType = kinds.front();
        kinds.erase(kinds.begin());
    }
    if (data.BlockType == eBlockType::Stone)
        data.StoneType = eStoneType::Default;
    else if (data.BlockType == eBlockType::Fruit)
        data.FruitType = randomFruitType();
    // Integer division, so a level with a width above 0 is needed; callers get here just for
    // boards that have cells.
    const int row = index / width();
    data.Position = cellPosition(index);
    // Upper rows get the higher order: with 8 rows, row 0 has base + 8 and row 7 has base + 1.
    // applyGravity uses the same formula, and the two must stay equal.
    data.SortingOrder = height() - row + SvBase::BlockMainSortingOrder;
    data.Index = index;
    return data;
}

void SvLevel::createBlocks() {
    _blocks.clear();
    if (!_levelInfo) return;
    // Without cells to stand on or a block to make, every rebuild would fail the same way.
    if (static_cast<int>(_bgBlocks.size()) != cellCount()) {
        KLogger::WriteError("SvLevel::createBlocks - the grid is not laid out; the board stays empty");
        return;
    }
    if (!Setting.BlockMainTemplate) {
        KLogger::WriteError("SvLevel::createBlocks - there is no block template; the board stays empty");
        return;
    }
    // A root made from another template is only known once built; createBlock checks that one.
    const NodeTemplate& blockTemplate = *Setting.BlockMainTemplate;
    if (blockTemplate.Root().templatePath.empty() &&
        !blockTemplate.RootHasComponent(TypeRegistry::Find<SvBlock>(), false)) {
        KLogger::WriteError(
            "SvLevel::createBlocks - the block template carries no SvBlock; the board stays empty");
        return;
    }
    // Measured from the template and then scaled, because the template itself knows nothing of the
    // scale set on the roots.
    _mainBlockSize = TemplateSpriteSize(GetEngine(), Setting.BlockMainTemplate.get()) * boardScale_;

    std::vector<eBlockType> kinds = makeKindList();
    pickFruitTypes();
    if (_fruitTypes.empty()) KLogger::WriteError("SvLevel::createBlocks - the level uses no fruit kinds");
    KUtil::Shuffle(kinds);

    const int cells = cellCount();
    for (int i = 0; i < cells; ++i) {
        const SvBlockData data = makeBlockData(i, kinds);
        // An empty handle is stored when no block could be made, so that list position and cell
        // index go on matching.
        _blocks.emplace_back(createBlock(data));
    }

    int tries = 0;
    // A random layout may have no group large enough to tap. Each pass calls regenerateBlocks at
    // once, which itself tries up to 102 layouts, and the loop ends with the first valid one. With
    // a delay of 0 no popup is shown and the time scale is left alone.
    while (!IsValidBlocks() && tries < kCreateRetries) {
        RegenerateBlocks(0);
        ++tries;
    }
    if (!IsValidBlocks()) KLogger::WriteError("SvLevel::createBlocks - is not valid blocks!!");
}

// Returns null on each failure, and callers store that as an empty cell. A block that is returned
// has been through Init, so its index is already that of its cell.
SvBlock* SvLevel::createBlock(const SvBlockData& blockData) {
    if (!Setting.BlockMainTemplate) {
        KLogger::WriteError("SvLevel::createBlock - there is no block template");
        return nullptr;
    }
    Node* node = Setting.BlockMainTemplate->Instantiate(GetEngine(), Setting.BlockMainRoot.Get());
    if (!node) return nullptr;
    SvBlock* block = node->GetComponent<SvBlock>();
    if (!block) {
        KLogger::WriteError("SvLevel::createBlock - the block template carries no SvBlock");
        // Without an SvBlock the node would stand on the board unseen by the lists, where neither
        // taps nor gravity could reach it.
        GetEngine().DestroyImmediate(node);
        return nullptr;
    }
    block->Init(blockData);
    return block;
}

// A delay of 0 or less rebuilds within the call. A positive delay shows the popup first and
// rebuilds when the time is up.
void SvLevel::RegenerateBlocks(float delay) {
    if (delay <= 0) {
        regenerateBlocks();
        return;
    }
    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    if (match)
        if (Node* popup = match->Setting.Popup_RegenerateBlock.Get()) popup->SetActive(true);
    // The player loses no match time while the notice is up. The scheduler runs on engine time, so
    // the callback below comes in spite of the stopped game time.
    SvScene_MainGame::TimeScale = 0;

    Handle<SvLevel> self(this);
    const int generation = generation_;
    KScheduler::Instance()->Schedule(delay, [self, generation] {
        SvLevel* level = self.Get();
        if (!level || level->generation_ != generation) return;
        // The board changes while the popup is still up; game time starts again last, when the new
        // board can be seen.
        level->regenerateBlocks();
        if (SvScene_MainGame* scene = SvScene_MainGame::FromRoot())
            if (Node* popup = scene->Setting.Popup_RegenerateBlock.Get()) popup->SetActive(false);
        SvScene_MainGame::TimeScale = 1;
    });
}

// Gives every cell a fresh kind while keeping the nodes that exist; just the empty cells get new
// ones. Bombs on the board are replaced too, since makeKindList deals out stones and fruits alone.
void SvLevel::rebuildInPlace() {
    std::vector<eBlockType> kinds = makeKindList();
    pickFruitTypes();
    KUtil::Shuffle(kinds);

    const int cells = cellCount();
    if (static_cast<int>(_blocks.size()) != cells) _blocks.resize(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        const SvBlockData data = makeBlockData(i, kinds);
        if (SvBlock* block = blockAt(i)) {
            // Without this a block caught in mid-fall would be put on its cell by Init and then
            // dragged on by the old tween.
            killMove(block);
            block->Init(data);
        } else {
            _blocks[static_cast<std::size_t>(i)] = Handle<SvBlock>(createBlock(data));
        }
    }
}

// Lays out anew before it first tests the result, so a call changes even a board that was valid.
// After the last try the board stays as it is and the error is logged.
void SvLevel::regenerateBlocks() {
    if (!gridReady()) return;
    rebuildInPlace();
    for (int retry = 0; retry < kRegenerateRetries && !IsValidBlocks(); ++retry)
        rebuildInPlace();
    if (!IsValidBlocks()) KLogger::WriteError("SvLevel::regenerateBlocks - is not valid blocks!!");
}

// The answer to a tap on a stone: the shake trigger and a sound. The combo is left untouched,
// unlike after a tap on a group that is too small.
void SvLevel::RefuseStoneTap(SvBlock* stone) {
    if (!stone || !stone->IsStoneBlock()) return;
    stone->SetTrigger("Wrong");
    PlayEffect(StoneTapSound, StoneTapVolume);
}

void SvLevel::DestroyBlock(SvBlock* block) {
    // Stones never pop: a tap on one does nothing, whoever passes it on.
    if (!block || block->IsStoneBlock()) return;
    // The block's index must lead back to that same block. A popped block lives on hidden for half
    // a second, but its cell is empty or refilled by then, so it fails here and cannot score
    // twice.
    if (!gridReady() || blockAt(block->Index()) != block) {
        KLogger::WriteWarning("SvLevel::DestroyBlock - the block is not on the board; the tap is ignored");
        return;
    }

    // A lone fruit gives an empty group, not a group of one, because FindNeighborBlocks adds
    // nothing without a match. A bomb's group holds at least the bomb itself.
    std::vector<SvBlock*> group;
    if (block->IsBombBlock())
        FindBombBlocks(block, group);
    else
        FindNeighborBlocks(block, group);

    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    // Bombs are held to the same minimum: with a minimum of 3, a bomb that reaches just one other
    // block is refused and the combo is lost.
    if (static_cast<int>(group.size()) < MinDestroyBlockCount()) {
        if (match) match->ResetCombo();
        block->SetTrigger("Wrong");
        PlayEffect(SvBase::CantDestroyBlockSound1);
        return;
    }

    // Both values are taken before the loop pops the tapped block along with its group.
    const bool tappedBomb = block->IsBombBlock();
    const Vector3 tappedPosition = block->GetTransform().Position();
    int sum = 0;
    for (SvBlock* member : group) {
        const int index = member->Index();
        // The cell is emptied here, not when the node is destroyed half a second later, because
        // gravity runs after 0.1 s and looks for the holes.
        if (blockAt(index) == member) _blocks[static_cast<std::size_t>(index)].Reset();
        member->DestroyBlock();
        // Points come from the level, the same for every member: four blocks at 10 each make 40,
        // and a ScoreRate of 1.5 turns that into 60. Fractions are cut off below.
        sum += _levelInfo->DestroyScore;
    }

    if (match) {
        // PrevScore is where the score display starts counting, so it has to be saved before Score
        // grows, and both before the event is raised.
        match->StageInfo.PrevScore = match->StageInfo.Score;
        const float gained = match->StageInfo.ScoreRate * static_cast<float>(sum);
        match->StageInfo.Score += static_cast<int>(gained);
    }
    KEventHandler::ExecuteEvent(SvBase::OnUpdateScore);
    PlayEffect(tappedBomb ? SvBase::DestroyBombBlockSound1 : SvBase::DestroyDefaultBlockSound1);

    // AddCombo goes first: showComboText reads the new count from the match and stays silent when
    // this very tap has opened a quiz.
    if (match && match->AddCombo() >= 2) showComboText({tappedPosition.x, tappedPosition.y});

    Handle<SvLevel> self(this);
    const int generation = generation_;
    KScheduler::Instance()->Schedule(kGravityDelay, [self, generation] {
        SvLevel* level = self.Get();
        if (!level || level->generation_ != generation) return;
        // Blocks take their new cells in the list at once while their nodes are still falling, so
        // the check that follows already judges the settled board. When it has no move, the popup
        // comes 1 s later and the rebuild 2 s after that, about 3.1 s after the tap.
        level->applyGravity();
        if (level->IsValidBlocks()) return;
        KScheduler::Instance()->Schedule(kRegenerateCheckDelay, [self, generation] {
            SvLevel* later = self.Get();
            if (later && later->generation_ == generation) later->RegenerateBlocks(kRegenerateDelay);
        });
    });
}

// The map holds weak pointers: a tween that is already gone gives nothing to kill, and just its
// entry is dropped.
void SvLevel::killMove(SvBlock* block) {
    auto it = moveTweens_.find(block->InstanceId());
    if (it == moveTweens_.end()) return;
    if (auto tween = it->second.lock()) tween->Kill();
    moveTweens_.erase(it);
}

void SvLevel::moveToCell(SvBlock* block, float y) {
    // A block still on its way from an earlier fall takes the new target alone; two tweens on
    // one node would fight over its y.
    killMove(block);
    Handle<SvBlock> target(block);
    // The duration is fixed, so blocks with a long way to go fall faster and the whole board lands
    // together.
    auto tween = Tweens::MoveWorldY(&block->GetNode(), y, kFallSeconds);
    tween->SetEase(Ease::InQuad).OnComplete([target] {
        if (SvBlock* b = target.Get()) b->SetTrigger("Falling");
    });
    // Drops the entries whose tween no longer exists; otherwise the map would grow with every
    // block that has ever fallen.
    std::erase_if(moveTweens_, [](const auto& entry) { return entry.second.expired(); });
    moveTweens_[block->InstanceId()] = tween;
}

// Works in two passes: first the blocks of each column sink into the holes below them, then new
// blocks fill what is left open at the top. Stones fall like any other block.
void SvLevel::applyGravity() {
    if (!gridReady()) return;
    const int w = width();
    const int h = height();

    for (int column = 0; column < w; ++column) {
        // Goes from the bottom up so that lower blocks settle first and the order within the
        // column is kept; from the top down, a block could pass the ones beneath it.
        for (int row = h - 1; row >= 0; --row) {
            const int i = column + row * w;
            SvBlock* block = blockAt(i);
            if (!block) continue;
            int target = -1;
            // Finds the lowest empty cell below the block. With 6 columns, a block at index 8
            // (column 2, row 1) whose lowest hole is in row 3 moves to 8 + 6 x 2 = 20.
            for (int t = h - 1; t > row; --t) {
                if (!blockAt(column + t * w)) {
                    target = t;
                    break;
                }
            }
            if (target < 0) continue;
            const int to = i + w * (target - row);
            _blocks[static_cast<std::size_t>(to)] = Handle<SvBlock>(block);
            _blocks[static_cast<std::size_t>(i)].Reset();
            // The index has to follow the move, or the next tap on this block would be refused as
            // not on the board.
            block->SetIndex(to);
            moveToCell(block, cellPosition(to).y);
        }
    }

    const float top = cellPosition(0).y;
    for (int column = 0; column < w; ++column) {
        // Number of holes in the column. After the first pass they are the top n rows, and the
        // loop below fills them from row 0 downward.
        int n = 0;
        for (int row = 0; row < h; ++row)
            if (!blockAt(column + row * w)) ++n;
        if (n <= 0) continue;
        for (int row = 0; row < h; ++row) {
            const int i = column + row * w;
            const int order = h + SvBase::BlockMainSortingOrder - row;
            if (SvBlock* block = blockAt(i)) {
                // A survivor may have changed its row, so its draw order is set again to suit the
                // new one.
                if (SpriteRenderer* display = block->SpriteDisplay.Get()) display->sortingOrder = order;
                continue;
            }
            SvBlockData data;
            // A level that starts without stones gets none later either. The draw is 0 to 99, so a
            // StoneSpawnRate of 15 means 15 in 100. The starting quota is not upheld here.
            const bool stone =
                _levelInfo->StoneCount > 0 && KUtil::RandomRange(0, 100) < _levelInfo->StoneSpawnRate;
            if (stone) {
                data.BlockType = eBlockType::Stone;
                data.StoneType = eStoneType::Default;
            } else {
                data.BlockType = eBlockType::Fruit;
                data.FruitType = randomFruitType();
            }
            const Vector3 cell = cellPosition(i);
            // New blocks start stacked above the board in their final order. With three holes,
            // rows 0, 1 and 2 start 3.5, 2.5 and 1.5 pitches above the top cell, so each falls the
            // same 3.5 pitches.
            data.Position = {cell.x, top + _blockItv.y * static_cast<float>(n) + _blockItv.y * 0.5f, cell.z};
            data.SortingOrder = order;
            data.Index = i;
            SvBlock* created = createBlock(data);
            _blocks[static_cast<std::size_t>(i)] = Handle<SvBlock>(created);
            if (created) moveToCell(created, cell.y);
            --n;
        }
    }
}

// Flood fill over the four direct neighbours. `findBlocks` is both the result and the record of
// visited blocks, which ends the recursion, so the first caller must pass it empty. A block
// without a match leaves it unchanged.
void SvLevel::FindNeighborBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const {
    if (!block || !gridReady()) return;
    const int w = width();
    const int cells = cellCount();
    const int i = block->Index();
    if (i < 0 || i >= cells) return;
    const int column = i % w;

    std::array<SvBlock*, 4> matches{};
    std::size_t count = 0;
    auto examine = [&](int n) {
        SvBlock* neighbor = blockAt(n);
        if (SvBlock::IsSameBlockType(neighbor, block)) matches[count++] = neighbor;
    };
    // The column tests stop the search from wrapping between rows: with 6 columns, index 6 starts
    // row 1, and index 5 before it is the far end of row 0. Up and down need just the bounds of
    // the board.
    if (column >= 1) examine(i - 1);
    if (i - w >= 0) examine(i - w);
    if (column < w - 1) examine(i + 1);
    if (i + w < cells) examine(i + w);
    if (count == 0) return;

    AddOnce(findBlocks, block);
    // Tested again for each match, since the recursion for an earlier neighbour may have reached
    // this one by another way round.
    for (std::size_t k = 0; k < count; ++k)
        if (!Contains(findBlocks, matches[k])) FindNeighborBlocks(matches[k], findBlocks);
}

// What a tapped bomb clears. A Shape bomb takes every block hiding or showing its fruit kind.
// A Horizontal bomb takes the non-stone blocks of its row and a Vertical bomb those of its
// column: other bombs in the line go with it but do not set off their own areas, and stones
// never pop.
void SvLevel::FindBombBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const {
    if (!block) return;
    AddOnce(findBlocks, block);
    switch (block->BombType()) {
    case eBombType::Shape:
        for (const Handle<SvBlock>& handle : _blocks) {
            SvBlock* other = handle.Get();
            if (other && other->FruitType() == block->FruitType()) AddOnce(findBlocks, other);
        }
        break;
    case eBombType::Horizontal:
    case eBombType::Vertical: {
        std::vector<SvBlock*> line;
        if (block->BombType() == eBombType::Horizontal)
            FindHorizontalBlocks(block, line);
        else
            FindVerticaBlocks(block, line);
        // The line searches return stones as well, so they are filtered out here.
        for (SvBlock* other : line)
            if (!other->IsStoneBlock()) AddOnce(findBlocks, other);
        break;
    }
    default:
        break;
    }
}

// Gathers matching blocks from the whole board, touching or not. For a bomb the result is the bomb
// alone, as bombs do not pair.
void SvLevel::FindShapeBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const {
    if (!block) return;
    AddOnce(findBlocks, block);
    for (const Handle<SvBlock>& handle : _blocks)
        if (SvBlock* other = handle.Get(); other && SvBlock::IsSameBlockType(block, other))
            AddOnce(findBlocks, other);
}

void SvLevel::FindHorizontalBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const {
    if (!block) return;
    AddOnce(findBlocks, block);
    const int w = width();
    // Keeps a width of 0 away from the division below. The result then holds just the starting
    // block.
    if (w <= 0 || block->Index() < 0 || block->Index() >= cellCount()) return;
    // With 6 columns, index 20 lies in row 3, which covers the cells 18 to 23. Empty cells are
    // passed over, and stones are included.
    const int row = block->Index() / w;
    for (int column = 0; column < w; ++column)
        if (SvBlock* other = blockAt(column + row * w)) AddOnce(findBlocks, other);
}

void SvLevel::FindVerticaBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const {
    if (!block) return;
    AddOnce(findBlocks, block);
    const int w = width();
    if (w <= 0 || block->Index() < 0 || block->Index() >= cellCount()) return;
    // The remainder gives the column: index 20 with 6 columns is column 2, so the cells are 2, 8,
    // 14, 20 and so on down.
    const int column = block->Index() % w;
    for (int row = 0; row < height(); ++row)
        if (SvBlock* other = blockAt(column + row * w)) AddOnce(findBlocks, other);
}

// Tells whether a move is left, counting fruit groups alone: a board whose last playable block is
// a bomb counts as having none. It stops at the first group that is large enough.
bool SvLevel::IsValidBlocks() const {
    if (_blocks.empty()) return false;
    const int minCount = MinDestroyBlockCount();
    std::vector<SvBlock*> scratch;
    for (const Handle<SvBlock>& handle : _blocks) {
        SvBlock* block = handle.Get();
        if (!block || !block->IsFruitBlock()) continue;
        FindNeighborBlocks(block, scratch);
        if (static_cast<int>(scratch.size()) >= minCount) return true;
        // The list doubles as the visited record, so leftovers from a group that was too small
        // would distort the next search.
        scratch.clear();
    }
    return false;
}

void SvLevel::ShowHintBlock() {
    if (_showHint) return;
    // Works on a shuffled copy: the hint varies from time to time, and entries can be taken off
    // without disturbing the board.
    std::vector<Handle<SvBlock>> pool = _blocks;
    KUtil::Shuffle(pool);
    const int minCount = MinDestroyBlockCount();
    int examined = 0;
    std::vector<SvBlock*> group;
    while (true) {
        // Drops the members of the group tried last, so nothing is left behind when the search
        // ends without a hint.
        _hintBlocks.clear();
        if (pool.empty()) break;
        SvBlock* block = pool.front().Get();
        pool.erase(pool.begin());
        if (!block) continue;
        if (examined >= kHintExamineLimit) break;
        ++examined;
        if (!block->IsFruitBlock()) continue;
        group.clear();
        FindNeighborBlocks(block, group);
        for (SvBlock* member : group)
            _hintBlocks.emplace_back(member);
        if (static_cast<int>(group.size()) >= minCount) {
            for (SvBlock* member : group)
                member->SetTrigger("Hint");
            // Set just on success; after a failed search the next call looks again. While a hint
            // is on, further calls return at once.
            _showHint = true;
            break;
        }
    }
}

void SvLevel::ResetHintBlock() {
    if (!_showHint) return;
    _showHint = false;
    // Blocks that were destroyed since the hint began give a null handle and are skipped.
    for (const Handle<SvBlock>& handle : _hintBlocks)
        if (SvBlock* block = handle.Get()) block->SetTrigger("Reset");
    _hintBlocks.clear();
}

void SvLevel::ChangeBlockTypeToBomb(SvBlock* block, eBombType bombType) {
    if (!block) return;
    // The hidden fruit is drawn from the kinds this board uses, so that a Shape bomb has a chance
    // of finding matches.
    block->ChangeToBomb(bombType, randomFruitType());
}

// Draws cells at random and returns the first that holds a block, stones and bombs included. The
// number of draws is limited, so on a nearly empty board the result can be null although a block
// exists; callers must check it.
SvBlock* SvLevel::FindRandomBlock() const {
    if (_blocks.empty()) return nullptr;
    const int cells = static_cast<int>(_blocks.size());
    for (int draw = 0; draw < kRandomBlockDraws; ++draw)
        if (SvBlock* block = blockAt(KUtil::RandomRange(0, cells))) return block;
    return nullptr;
}

void SvLevel::showComboText(Vector2 pos) {
    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    if (!match || !match->Setting.ComboTemplate) return;
    // Combo texts are drawn above every window: while the quiz board is out (the fifth combo
    // has just opened it) one would cover its question.
    if (SvQuiz* quiz = match->Quiz.Get(); quiz && quiz->Active()) return;
    Node* comboRoot = match->Setting.ComboRoot.Get();
    Node* node = match->Setting.ComboTemplate->Instantiate(GetEngine(), comboRoot);
    if (!node) return;

    Text* text = FindOnNode<Text>(*node);
    if (text) text->SetText(KFormat("{0} 콤보", match->GetCombo()));

    // Combo texts are drawn on the window manager's PostCanvas, above the windows (the
    // application scene puts ComboRoot there); its size in reference pixels turns viewport
    // points into anchored positions. A match standing alone, without a window manager, uses
    // the root canvas its ComboRoot is on.
    Kavro::Camera* camera = Camera();
    RectTransform* rect = node->GetComponent<RectTransform>();
    KWindowManager* windows = KWindowManager::Existing();
    Canvas* canvas = windows ? windows->GetPostCanvas() : nullptr;
    if (!canvas) canvas = comboRoot ? comboRoot->GetComponentInParent<Canvas>(true) : nullptr;
    // Climbs to the topmost canvas, because the size of a nested one need not cover the whole
    // view. If the climb runs out of parents, the canvas is null and the text stays where its
    // template puts it.
    while (canvas && !canvas->IsRootCanvas()) {
        Node* above = canvas->GetNode().Parent();
        canvas = above ? above->GetComponentInParent<Canvas>(true) : nullptr;
    }
    if (camera && rect && canvas) {
        const Vector3 vp = camera->WorldToViewportPoint({pos.x, pos.y, 0.0f});
        const Vector2 s = canvas->GetRectTransform().Size();
        // Viewport coordinates run from 0 to 1 from the lower left corner, anchored ones here from
        // the centre. On a canvas 1080 wide, 0.75 becomes 810 - 540 = 270.
        rect->SetAnchoredPosition({vp.x * s.x - s.x * 0.5f, vp.y * s.y - s.y * 0.5f});
    }

    auto sequence = Tweens::Sequence();
    // The rise starts from the node's current height, so the text must be placed before this line.
    // Rise and fade run side by side, and the sequence ends with the longer one: after 1 s, or 0.5
    // s without a text.
    sequence->Join(
        Tweens::MoveWorldY(node, node->GetTransform().Position().y + kComboRise, kComboRiseSeconds));
    if (text) {
        auto fade = Tweens::FadeAlpha(text, 0.0f, kComboFadeSeconds);
        fade->SetEase(Ease::InQuad);
        sequence->Join(fade);
    }
    Handle<Node> target(node);
    sequence->OnComplete([target] {
        if (Node* n = target.Get()) n->GetEngine().Destroy(n);
    });
}

// Keeps a null entry for each empty cell, so a position in the result is still the cell index.
std::vector<SvBlock*> SvLevel::Blocks() const {
    std::vector<SvBlock*> out;
    out.reserve(_blocks.size());
    for (const auto& b : _blocks)
        out.push_back(b.Get());
    return out;
}

// Members destroyed since the hint was shown appear as null, so callers must test each entry.
std::vector<SvBlock*> SvLevel::HintBlocks() const {
    std::vector<SvBlock*> out;
    out.reserve(_hintBlocks.size());
    for (const auto& b : _hintBlocks)
        out.push_back(b.Get());
    return out;
}

} // namespace Kavro::Sorvane
