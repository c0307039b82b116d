/*
 * Implements what windows share: visibility, placement, press reporting, button locks and item
 * lists. A lock is an entry in _overlap_routines plus a routine that disables the buttons and
 * waits; whichever comes first of the timeout, ButtonUnlock or hiding the window removes the
 * entry, and the buttons return once the table is empty. Group disabling is separate: it works
 * from a table of buttons keyed by parent name and does not consult the locks.
 */
#include "framework/presentation/KWindow_base.h"

#include <algorithm>

#include "framework/presentation/KWindowManager.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilIds.h"
#include "framework/util/KUtilNodes.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KWindow_base, "Kavro.KWindow_base").Base<KObject>();

KWindow_base::FocusCallback KWindow_base::OnFocusWindow;
std::string KWindow_base::s_GuiPath;

void KWindow_base::Reflect(TypeBuilder<KWindow_base>& type) {
    type.Field("BringToFront", &KWindow_base::BringToFront)
        .Field("UsingFocusWindow", &KWindow_base::UsingFocusWindow)
        .Method("Open", &KWindow_base::Open)
        .Method("Close", &KWindow_base::Close)
        .Method("RefreshData", &KWindow_base::RefreshData)
        .Method("DisableButton", &KWindow_base::DisableButton)
        .Method("EnableButton", &KWindow_base::EnableButton)
        .Method("DisableGroupButton", &KWindow_base::DisableGroupButton)
        .Method("EnableGroupButton", &KWindow_base::EnableGroupButton);
}

void KWindow_base::OnCreate() {
    KObject::OnCreate();
    _layoutRect = GetNode().GetComponent<RectTransform>();
}

RectTransform* KWindow_base::LayoutRect() const {
    return GetNode().GetComponent<RectTransform>();
}

void KWindow_base::Open() {
    GetNode().SetActive(true);
}

void KWindow_base::Close() {
    if (KWindowManager* manager = KWindowManager::Existing())
        manager->CloseWindow(this, false);
    else
        GetNode().SetActive(false);
}

bool KWindow_base::ToggleOpenClose() {
    const bool open = !GetNode().ActiveSelf();
    GetNode().SetActive(open);
    return open;
}

bool KWindow_base::ToggleOpenClose(Node* node) {
    if (!node) return false;
    const bool before = node->ActiveSelf();
    node->SetActive(!before);
    return before;
}

void KWindow_base::SetPosition(Vector2 pos) {
    RectTransform* rect = _layoutRect.Get();
    // The cached handle is empty before OnCreate has run or when the rectangle is gone, so the
    // node is asked again.
    if (!rect) rect = LayoutRect();
    if (rect) rect->SetAnchoredPosition(pos);
}

void KWindow_base::OnUpdate() {
    // Runs on each update, so the cheap checks come first and the raycast happens only on a press.
    if (!UsingFocusWindow || !OnFocusWindow) return;
    Input* input = Input::Of(GetEngine());
    UIEventSystem* ui = UIEventSystem::Of(GetEngine());
    if (!input || !ui || !input->PointerPressed()) return;
    Graphic* hit = ui->Raycast(GetEngine(), input->PointerPosition());
    // Only the graphic the raycast returns counts: a press that hits another window's graphic is
    // not reported here, even if this window lies beneath it.
    if (hit && (&hit->GetNode() == &GetNode() || hit->GetNode().IsChildOf(&GetNode()))) OnPointerDown();
}

void KWindow_base::OnPointerDown() {
    if (UsingFocusWindow && OnFocusWindow) OnFocusWindow(this);
}

// ---- button locks ----

std::int64_t KWindow_base::ButtonLock(float wait_time, std::function<void()> error_action) {
    const std::int64_t id = KUtil::CreateUniqueId();
    // Entered before the routine starts: it runs to its first wait at once, and a lock of no
    // time ends (and leaves the table) inside StartRoutine.
    _overlap_routines[id] = 0;
    const RoutineId routine = StartRoutine(OverlapButtonRoutine({wait_time, std::move(error_action), id}));
    // Looked up after the start, because the routine may already have erased its entry.
    auto entry = _overlap_routines.find(id);
    // An id of 0 means the routine did not start, so no button was disabled; the returned id is
    // then unknown to ButtonUnlock, which answers true.
    if (routine == 0) {
        if (entry != _overlap_routines.end()) _overlap_routines.erase(entry);
        KLogger::WriteWarning("KWindow_base.ButtonLock: {0} is not open; nothing is locked.",
                              GetNode().Name());
        return id;
    }
    // Only an entry still present is filled in. Writing through operator[] would bring back a
    // finished lock, and the table would never become empty again.
    if (entry != _overlap_routines.end()) entry->second = routine;
    return id;
}

Routine KWindow_base::OverlapButtonRoutine(OverlapInfo info) {
    DisableButton();
    co_yield WaitForSeconds{info._wait_time};
    // Its own entry goes first, so the test below sees only the other locks. With locks of 2 s and
    // 5 s started together, the first leaves one entry at 2 s and the buttons stay disabled; the
    // second empties the table at 5 s and enables them.
    _overlap_routines.erase(info._routine_id);
    // Another request still outstanding keeps the buttons locked.
    if (_overlap_routines.empty()) EnableButton();
    // Last, so that a new lock taken inside the action is not undone by the EnableButton above.
    if (info._error_action) info._error_action();
}

bool KWindow_base::ButtonUnlock(std::int64_t routine_id, bool enable_button) {
    auto found = _overlap_routines.find(routine_id);
    if (found == _overlap_routines.end()) return true;
    const RoutineId routine = found->second;
    _overlap_routines.erase(found);
    // A stopped routine does not get past its wait, which is why the entry is removed and the
    // buttons are enabled here instead.
    StopRoutine(routine);
    // With `enable_button` false the buttons stay disabled even after the last lock, and the
    // caller has to enable them.
    if (enable_button && _overlap_routines.empty()) EnableButton();
    return false;
}

void KWindow_base::OnDisable() {
    if (!_overlap_routines.empty()) {
        KLogger::WriteWarning(
            "KWindow_base: {0} was hidden with {1} button lock(s) running; they are released.",
            GetNode().Name(), static_cast<int>(_overlap_routines.size()));
        // The error actions of these locks do not run.
        _overlap_routines.clear();
        EnableButton();
    }
    KObject::OnDisable();
}

std::vector<Button*> KWindow_base::ActiveButtons() const {
    std::vector<Button*> out;
    const Node* window = &GetNode();
    for (Button* button : GetNode().GetComponentsInChildren<Button>(true)) {
        bool active = true;
        // The walk ends below the window's node, whose own flag is not read. That lets OnDisable
        // enable the buttons of a window that is already hidden.
        for (const Node* n = &button->GetNode(); n && n != window; n = n->Parent())
            if (!n->ActiveSelf()) {
                active = false;
                break;
            }
        if (active) out.push_back(button);
    }
    return out;
}

void KWindow_base::SetButtonsInteractable(bool interactable) {
    for (Button* button : ActiveButtons())
        button->interactable = interactable;
}

void KWindow_base::DisableButton() {
    SetButtonsInteractable(false);
}
void KWindow_base::EnableButton() {
    SetButtonsInteractable(true);
}

// ---- button groups ----

void KWindow_base::SetGroupButton() {
    _button_groups.clear();
    // Parents with the same name share one group. Handles are kept so that a button destroyed
    // later is skipped when the group is used.
    for (Button* button : ActiveButtons())
        if (Node* parent = button->GetNode().Parent()) _button_groups[parent->Name()].emplace_back(button);
}

void KWindow_base::DisableGroupButton() {
    UIEventSystem* ui = UIEventSystem::Of(GetEngine());
    Node* selected = ui ? ui->SelectedNode() : nullptr;
    if (!selected) return;
    Node* parent = selected->Parent();
    if (!parent) return;
    const std::string& group = parent->Name();
    // The table is built on first need and rebuilt only for an unknown name; buttons added to a
    // known group need a call to SetGroupButton.
    if (_button_groups.count(group) == 0) SetGroupButton();
    auto found = _button_groups.find(group);
    // Still missing when the selected node has no active button beside it.
    if (found == _button_groups.end()) return;
    for (const Handle<Button>& button : found->second)
        if (Button* b = button.Get()) b->interactable = false;
    // Remembered because the selection may have moved by the time EnableGroupButton runs.
    _disable_group_name = group;
}

void KWindow_base::EnableGroupButton() {
    if (_disable_group_name)
        if (auto found = _button_groups.find(*_disable_group_name); found != _button_groups.end())
            for (const Handle<Button>& button : found->second)
                if (Button* b = button.Get()) b->interactable = true;
    _disable_group_name.reset();
}

// ---- list items ----

void KWindow_base::ClearListItem(Node* parent) {
    KUtil::DestroyAllChildren(parent, false);
}

Node* KWindow_base::InstantiateListItem(const std::shared_ptr<NodeTemplate>& itemTemplate, Node* parent) {
    if (!itemTemplate) {
        KLogger::WriteError("KWindow_base.AddListItem: no item template.");
        return nullptr;
    }
    Engine* engine = parent ? &parent->GetEngine() : Engine::Current();
    if (!engine) return nullptr;
    // Created without a parent: AddListItem attaches the copy only after finding its component, so
    // a rejected copy never enters the list.
    return itemTemplate->Instantiate(*engine, nullptr, Vector3{}, Quaternion::Identity());
}

void KWindow_base::PlaceListItem(Node* node, Node* parent, bool resetTM) {
    node->SetParent(parent, true);
    if (resetTM) {
        // Set after SetParent, since local values are relative to the new parent. The rotation is
        // not reset.
        node->GetTransform().SetLocalPosition({0, 0, 0});
        node->GetTransform().SetLocalScale({1, 1, 1});
    }
}

void KWindow_base::DropListItem(Node* node, const char* why) {
    KLogger::WriteError("KWindow_base.AddListItem: {0} ({1}); the copy is removed.", why, node->Name());
    node->GetEngine().Destroy(node);
}

} // namespace Kavro
