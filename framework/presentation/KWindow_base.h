// Base of every window the window manager opens: opening, closing and toggling its node,
// placement by anchored position, button locks that keep a window's buttons disabled while a
// request is outstanding, button groups (the buttons under one parent node), and static
// functions for lists of item nodes under a parent.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/KObject.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/scene/NodeTemplate.h"

namespace Kavro {

class Button;
class RectTransform;

class KWindow_base : public KObject {
public:
    // What one button lock runs with.
    struct OverlapInfo {
        float _wait_time = 0;
        std::function<void()> _error_action;
        std::int64_t _routine_id = 0;
    };
    using FocusCallback = std::function<void(KWindow_base*)>;

    // Kept for windows that read it; nothing here does.
    bool BringToFront = true;
    // Whether a press on the window is reported through OnFocusWindow.
    bool UsingFocusWindow = true;
    // Called with the window a press landed on; none by default.
    static FocusCallback OnFocusWindow;

    // Folder prefix of window template paths ("{GuiPath}{ClassName}.template"); empty unless
    // set. A window class that declares a static GuiPath() of its own uses that one instead.
    static const std::string& GuiPath() { return s_GuiPath; }
    static void SetGuiPath(std::string path) { s_GuiPath = std::move(path); }

    // The window node's layout rectangle (read from the node).
    RectTransform* LayoutRect() const;

    virtual void Open();
    // Hides the window through the manager when there is one, else deactivates its node.
    virtual void Close();
    // Inverts the node's own active flag; true when the window is now open.
    virtual bool ToggleOpenClose();
    // Inverts `node`'s own active flag and returns the value it had before (false for none).
    virtual bool ToggleOpenClose(Node* node);
    // The anchored position of the layout rectangle becomes (pos.x, pos.y).
    virtual void SetPosition(Vector2 pos);
    using KObject::SetPosition;
    virtual void RefreshData() {}
    virtual void FadeEnd() {}

    // Disables the window's active buttons until ButtonUnlock with the returned id, or until
    // `wait_time` seconds (10 without one) have passed; then the buttons are enabled again and
    // `error_action` runs. While several locks run, the buttons come back with the last one.
    std::int64_t ButtonLock(std::function<void()> error_action = nullptr) {
        return ButtonLock(10.0f, std::move(error_action));
    }
    virtual std::int64_t ButtonLock(float wait_time, std::function<void()> error_action = nullptr);
    // False when the lock was running (it is stopped, its error action never runs); true when
    // the id is not running (run out, unlocked before, or never given), changing nothing.
    virtual bool ButtonUnlock(std::int64_t routine_id, bool enable_button = true);
    bool IsButtonLocked() const { return !_overlap_routines.empty(); }

    // Every button under the window on a node that is active (within the window) becomes not
    // interactable, or interactable.
    void DisableButton();
    void EnableButton();
    // Groups are the buttons with one parent node, named by that parent's name.
    void SetGroupButton();
    // Disables the group of the control the pointer last selected (nothing when none is).
    void DisableGroupButton();
    void EnableGroupButton();
    // The group disabled now, if any.
    const std::optional<std::string>& DisabledGroupName() const { return _disable_group_name; }

    // ---- lists of item nodes under a parent ----
    static void ClearListItem(Node* parent);
    // A copy of `itemTemplate` under `parent` and its T component; none (and the copy gone,
    // with a log line) when the template's root has no T.
    template <class T>
    static T* AddListItem(const std::shared_ptr<NodeTemplate>& itemTemplate, Node* parent,
                          bool resetTM = true) {
        Node* node = InstantiateListItem(itemTemplate, parent);
        if (!node) return nullptr;
        T* item = node->GetComponent<T>();
        if (!item) {
            DropListItem(node, "the item template has no such component");
            return nullptr;
        }
        PlaceListItem(node, parent, resetTM);
        return item;
    }

    // The T components of `parent`'s children in child order, skipping children without one.
    // Lazy: the child count is read again at every step.
    template <class T>
    class ListItems {
    public:
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = T*;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(const Handle<Node>& parent, std::size_t index) : parent_(parent), index_(index) {
                Settle();
            }
            T* operator*() const { return current_; }
            iterator& operator++() {
                ++index_;
                Settle();
                return *this;
            }
            void operator++(int) { ++*this; }
            bool operator==(std::default_sentinel_t) const { return current_ == nullptr; }

        private:
            void Settle() {
                current_ = nullptr;
                Node* parent = parent_.Get();
                if (!parent) return;
                for (; index_ < parent->ChildCount(); ++index_)
                    if (T* t = parent->Child(index_)->template GetComponent<T>()) {
                        current_ = t;
                        return;
                    }
            }
            Handle<Node> parent_;
            std::size_t index_ = 0;
            T* current_ = nullptr;
        };
        explicit ListItems(Node* parent) : parent_(parent) {}
        iterator begin() const { return iterator(parent_, 0); }
        std::default_sentinel_t end() const { return {}; }

    private:
        Handle<Node> parent_;
    };
    template <class T>
    static ListItems<T> GetListItems(Node* parent) {
        return ListItems<T>(parent);
    }

    // Destroys, from the last child to the first, each child with a T for which `pred` is true.
    template <class T>
    static void RemoveListItem(Node* parent, const std::function<bool(T*)>& pred) {
        if (!parent || !pred) return;
        for (std::size_t i = parent->ChildCount(); i-- > 0;) {
            Node* child = parent->Child(i);
            if (!child) continue;
            if (T* item = child->GetComponent<T>(); item && pred(item)) child->GetEngine().Destroy(child);
        }
    }

    static void Reflect(TypeBuilder<KWindow_base>& type);

protected:
    // The KObject creation step, then the layout rectangle is cached.
    void OnCreate() override;
    void OnUpdate() override;
    // Locks still running when the window hides are released (their routines end with it).
    void OnDisable() override;
    // A press landed on the window.
    virtual void OnPointerDown();

    Handle<RectTransform> _layoutRect;
    std::map<std::int64_t, RoutineId> _overlap_routines;
    std::map<std::string, std::vector<Handle<Button>>> _button_groups;
    std::optional<std::string> _disable_group_name;

private:
    Routine OverlapButtonRoutine(OverlapInfo info);
    // Buttons under the window whose nodes are active up to the window's own node.
    std::vector<Button*> ActiveButtons() const;
    void SetButtonsInteractable(bool interactable);

    static Node* InstantiateListItem(const std::shared_ptr<NodeTemplate>& itemTemplate, Node* parent);
    static void PlaceListItem(Node* node, Node* parent, bool resetTM);
    static void DropListItem(Node* node, const char* why);

    static std::string s_GuiPath;
};

} // namespace Kavro
