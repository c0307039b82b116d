/*
 * Keeps a list of weak handles to the open and hidden windows, loads missing ones from templates,
 * runs a full-screen fade and shows one shared message box. Opening looks in the list first and
 * loads only when no window of the class is there, so a window closed without destroying is
 * reused. Loads span frames, so code after a wait fetches the manager again through a handle
 * before touching it. Message box callbacks are registered as an event on the box's node and also
 * remembered in pendingAnswers_, which lets closing, replacing or destroying the box remove
 * exactly those.
 */
#include "framework/presentation/KWindowManager.h"

#include <algorithm>
#include <exception>

#include "framework/core/KEventHandler.h"
#include "framework/presentation/KAssetManager.h"
#include "framework/util/KFormat.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KWindowManager, "Kavro.KWindowManager").Base<Component>();

namespace {

// The event under which message box callbacks are registered, fired and removed; the three must
// use the same name.
constexpr const char* kCloseWindow = "CloseWindow";
// How long the image stays opaque after the fade's next step has run, before it clears again.
constexpr float kFadeHoldSeconds = 0.5f;

} // namespace

void KWindowManager::Reflect(TypeBuilder<KWindowManager>& type) {
    type.Field("_fade_image", &KWindowManager::_fade_image)
        .Field("BaseCanvas", &KWindowManager::BaseCanvas)
        .Field("PostCanvas", &KWindowManager::PostCanvas)
        .Method("CloseAllWindows", &KWindowManager::CloseAllWindows)
        .Method("DestroyAllWindows", &KWindowManager::DestroyAllWindows);
}

// Gives the registered name when the type has one, otherwise the part after the last "::":
// "Game::Ui::Shop" becomes "Shop". The position found is that of the first colon, hence the step
// of 2.
std::string KWindowManager::ShortClassName(const std::type_info& type) {
    if (const TypeInfo* info = TypeRegistry::Find(type)) return info->Name();
    std::string name = TypeRegistry::ReadableName(type);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Falls back to a search of the running engine when no instance is noted; the result of that
// search is not stored. Null when there is no engine or no manager in it.
KWindowManager* KWindowManager::Existing() {
    if (KWindowManager* known = _instance.Get()) return known;
    Engine* engine = Engine::Current();
    return engine ? engine->FindObjectOfType<KWindowManager>() : nullptr;
}

void KWindowManager::OnCreate() {
    if (Image* fade = _fade_image.Get()) fade->GetNode().SetActive(false);
}

// A fade cut off before its end does not reach its own countdown. Without this reset the leftover
// count would keep later fades from hiding the image.
void KWindowManager::OnDisable() {
    if (fadesRunning_ == 0) return;
    fadesRunning_ = 0;
    if (Image* fade = _fade_image.Get()) {
        fade->SetColor({1, 1, 1, 0});
        fade->GetNode().SetActive(false);
    }
}

// The box's node can outlive the manager, so the callbacks registered on it are taken off here,
// unanswered.
void KWindowManager::OnDestroy() {
    ForgetPendingAnswers();
}

// Without an assigned canvas, the one on the manager's own node serves; null when there is
// neither.
Canvas* KWindowManager::GetBaseCanvas() const {
    if (Canvas* set = BaseCanvas.Get()) return set;
    return GetNode().GetComponent<Canvas>();
}

void KWindowManager::SetBaseCanvas(Canvas* canvas) {
    BaseCanvas = canvas;
}
void KWindowManager::SetPostCanvas(Canvas* canvas) {
    PostCanvas = canvas;
}
void KWindowManager::SetFadeImage(Image* image) {
    _fade_image = image;
}

// Skips entries whose window is gone or about to go but leaves them in the list; PruneWindows is
// what removes them. The result is a separate list, so callers may change _windows while walking
// it.
std::vector<KWindow_base*> KWindowManager::Windows() const {
    std::vector<KWindow_base*> out;
    for (const Handle<KWindow_base>& handle : _windows)
        if (KWindow_base* window = handle.Get(); window && !window->GetNode().IsDestroyRequested())
            out.push_back(window);
    return out;
}

// CloseWindow and DestroyAllWindows take their windows off the list before destroying them, so the
// warning concerns only windows destroyed some other way. A node whose destruction is merely
// requested still exists, which is why its name can be logged.
void KWindowManager::PruneWindows() {
    std::erase_if(_windows, [](const Handle<KWindow_base>& handle) {
        KWindow_base* window = handle.Get();
        if (window && !window->GetNode().IsDestroyRequested()) return false;
        KLogger::WriteWarning(
            "KWindowManager: {0} was destroyed outside the window manager; it leaves the list.",
            window ? window->GetNode().Name() : std::string("a window"));
        return true;
    });
}

// ---- by class ----

KWindow_base* KWindowManager::FindWindow(const WindowClass& cls) {
    PruneWindows();
    for (const Handle<KWindow_base>& handle : _windows)
        if (KWindow_base* window = handle.Get(); window && cls.IsA(window)) return window;
    return nullptr;
}

// Looks at once and then every frame, without a time limit. The class is taken by value because
// the routine runs on after the call that started it has returned.
Routine KWindowManager::WaitForWindowRoutine(WindowClass cls, TaskSource<KWindow_base*> source) {
    for (;;) {
        if (KWindow_base* window = FindWindow(cls)) {
            source.SetResult(window);
            co_return;
        }
        co_yield NextFrame{};
    }
}

// The routine and this call share one source: the routine sets the result, the caller waits on the
// task. When the routine cannot start, the task stays pending.
Task<KWindow_base*> KWindowManager::FindWindowAsync(const WindowClass& cls) {
    TaskSource<KWindow_base*> source;
    if (StartRoutine(WaitForWindowRoutine(cls, source)) == 0)
        KLogger::WriteWarning(
            "KWindowManager.FindWindowAsync: the manager is not active; {0} is never found.", cls.ShortName);
    return source.GetTask();
}

Task<KWindow_base*> KWindowManager::LoadWindowAsync(const WindowClass& cls) {
    // Everything the load needs is copied: the caller's values and the manager may be gone
    // when it completes.
    const WindowClass wanted = cls;
    const Handle<KWindowManager> self(this);
    // A GuiPath of "Ui/" and a ShortName of "Shop" give "Ui/Shop.template".
    const std::string path = KFormat("{0}{1}.template", wanted.GuiPath, wanted.ShortName);
    // The templates are packed resources: the default kind (AddressableAsset) has no store here.
    Node* node = co_await KAssetManager::InstantiateAsync(eAssetType::EngineResources, path, Vector3{},
                                                          Quaternion::Identity(), nullptr, true);
    if (!node) co_return nullptr;
    KWindow_base* window = nullptr;
    for (KWindow_base* candidate : node->GetComponents<KWindow_base>())
        if (wanted.IsA(candidate)) {
            window = candidate;
            break;
        }
    // The node already exists at this point, so each failing exit from here on must destroy it or
    // it would stay behind unlisted.
    if (!window) {
        KLogger::WriteError("KWindowManager: the template {0} has no {1} on its root; it is removed.", path,
                            wanted.ShortName);
        node->GetEngine().Destroy(node);
        co_return nullptr;
    }
    KWindowManager* manager = self.Get();
    if (!manager || manager->GetNode().IsDestroyRequested()) {
        KLogger::WriteError(
            "KWindowManager: the window manager went while {0} loaded; the window is removed.", path);
        node->GetEngine().Destroy(node);
        co_return nullptr;
    }
    // Two opens of one class in the same frames load twice; the first to arrive is kept.
    if (KWindow_base* earlier = manager->FindWindow(wanted)) {
        node->GetEngine().Destroy(node);
        co_return earlier;
    }
    // Only a window that passed all the checks is listed; from now on FindWindow returns it
    // instead of loading another.
    manager->_windows.emplace_back(window);
    co_return window;
}

// Gives null, with an error logged, when the window cannot be loaded or does not survive being
// activated. A window that is already open is placed anew and moved to the end of its siblings.
Task<KWindow_base*> KWindowManager::OpenWindowAsync(const WindowClass& cls, float x, float y,
                                                    bool fullscreen) {
    const WindowClass wanted = cls;
    const Handle<KWindowManager> self(this);
    KWindow_base* window = FindWindow(wanted);
    if (!window) window = co_await LoadWindowAsync(wanted);
    KWindowManager* manager = self.Get();
    if (!window || !manager) {
        KLogger::WriteError("[Error]Cant Found Window-{0}", wanted.ShortName);
        co_return nullptr;
    }
    // Activating can run the window's own code, so a handle is taken first to tell afterwards
    // whether the window still exists.
    Handle<KWindow_base> opened(window);
    Node& node = window->GetNode();
    node.SetActive(true);
    // Its enable step may have closed or destroyed it.
    if (!opened || node.IsDestroyRequested()) {
        KLogger::WriteError("[Error]Cant Found Window-{0}", wanted.ShortName);
        co_return nullptr;
    }
    if (Canvas* canvas = manager->GetBaseCanvas())
        node.SetParent(&canvas->GetNode(), false);
    else
        KLogger::WriteError("KWindowManager: there is no BaseCanvas; {0} opens where it is.",
                            wanted.ShortName);
    // With fullscreen, x and y are ignored. A window without a layout rect keeps its position.
    if (RectTransform* rect = window->LayoutRect()) {
        // Both corner offsets 0 fill the surface only with stretched anchors, so they are set too.
        if (fullscreen)
            rect->Configure({0, 0}, {1, 1}, rect->Pivot(), {0, 0}, {0, 0});
        else
            rect->SetAnchoredPosition({x, y});
    }
    node.GetTransform().SetLocalScale({1, 1, 1});
    node.SetAsLastSibling();
    co_return window;
}

// A listed but hidden window counts as not open.
bool KWindowManager::IsOpend(const WindowClass& cls) {
    KWindow_base* window = FindWindow(cls);
    return window && window->GetNode().ActiveSelf();
}

// Closing here only hides, so the next toggle finds the same window in the list and shows it
// again.
Task<> KWindowManager::ToggleWindowAsync(const WindowClass& cls, float x, float y) {
    if (IsOpend(cls)) {
        CloseWindow(FindWindow(cls), false);
        co_return;
    }
    co_await OpenWindowAsync(cls, x, y, false);
}

// ---- given windows ----

void KWindowManager::CloseWindow(KWindow_base* window, bool destroy) {
    if (!window) return;
    if (!destroy) {
        window->GetNode().SetActive(false);
        return;
    }
    // Dead handles are dropped in the same pass, without the warning PruneWindows would give.
    std::erase_if(_windows, [window](const Handle<KWindow_base>& h) { return h.Get() == window || !h; });
    if (_messageBox.Get() == window) {
        // Must come before the node is destroyed, while the callbacks can still be taken off it.
        // They are dropped without an answer.
        ForgetPendingAnswers();
        _messageBox.Reset();
    }
    window->GetEngine().Destroy(&window->GetNode());
}

void KWindowManager::CloseAllWindows() {
    for (KWindow_base* window : Windows())
        window->Close();
}

void KWindowManager::DestroyAllWindows() {
    std::vector<Handle<KWindow_base>> windows;
    // Emptying the member first keeps the walk valid if destroying a window changes _windows.
    windows.swap(_windows);
    for (const Handle<KWindow_base>& handle : windows)
        if (KWindow_base* window = handle.Get()) {
            if (_messageBox.Get() == window) {
                ForgetPendingAnswers();
                _messageBox.Reset();
            }
            window->GetEngine().Destroy(&window->GetNode());
        }
}

// Type 1 means the post canvas; every other value means the base canvas.
void KWindowManager::MoveToCanvas(RectTransform* rect, int canvasType) {
    if (!rect) return;
    Canvas* canvas = canvasType == 1 ? GetPostCanvas() : GetBaseCanvas();
    if (!canvas) {
        KLogger::WriteError("KWindowManager.MoveToCanvas: there is no {0}.",
                            canvasType == 1 ? "PostCanvas" : "BaseCanvas");
        return;
    }
    rect->GetNode().SetParent(&canvas->GetNode(), true);
}

// ---- fade ----

void KWindowManager::FadeOutIn(float duration, std::function<void()> fun_next) {
    // The next step runs at once when there is nothing to fade. This also keeps zero out of the
    // division by the duration in FadeRoutine.
    if (duration <= 0) {
        if (fun_next) fun_next();
        return;
    }
    // A fade already running goes on (its next step must still run); the two share the image.
    if (StartRoutine(FadeRoutine(duration, fun_next)) == 0) {
        KLogger::WriteWarning("KWindowManager.FadeOutIn: the manager is not active; no fade.");
        if (fun_next) fun_next();
    }
}

Routine KWindowManager::FadeRoutine(float duration, std::function<void()> fun_next) {
    ++fadesRunning_;
    Handle<Image> fade = _fade_image;
    auto setAlpha = [&fade](float alpha) {
        if (Image* image = fade.Get()) image->SetColor({1, 1, 1, alpha});
    };
    if (Image* image = fade.Get()) image->GetNode().SetActive(true);
    // With a duration of 1 and frames of 0.3 seconds, alpha goes 0, 0.3, 0.6, 0.9 and the loop
    // ends at 1.2. The explicit 1 after it makes the image fully opaque before the next step runs
    // behind it.
    for (float t = 0; t <= duration; t += GetEngine().GetTime().deltaTime) {
        setAlpha(t / duration);
        co_yield NextFrame{};
    }
    setAlpha(1);
    if (fun_next) fun_next();
    co_yield WaitForSeconds{kFadeHoldSeconds};
    for (float t = duration; t >= 0; t -= GetEngine().GetTime().deltaTime) {
        setAlpha(t / duration);
        co_yield NextFrame{};
    }
    // Only the last running fade hides the image; an earlier one ending would otherwise cut off
    // the other.
    if (--fadesRunning_ > 0) co_return;
    setAlpha(0);
    if (Image* image = fade.Get()) image->GetNode().SetActive(false);
}

// ---- message box ----

void KWindowManager::ShowMessageBox(eMessageBoxType mbtype, std::string text, MessageBoxCallback fun_res) {
    showing_ = ShowMessageBoxLater(Handle<KWindowManager>(this), mbtype, std::move(text), std::move(fun_res));
}

// Static and working through a handle, because the manager may be destroyed while the box loads.
Task<> KWindowManager::ShowMessageBoxLater(Handle<KWindowManager> self, eMessageBoxType mbtype,
                                           std::string text, MessageBoxCallback fun_res) {
    if (!self) co_return;
    if (!self->_messageBox) {
        KWindow_MessageBox* loaded = co_await self.Get()->OpenWindowAsync<KWindow_MessageBox>(0, 0, false);
        KWindowManager* manager = self.Get();
        if (!manager) co_return;
        if (!loaded) {
            // The open has said why; the caller hears no answer, so it is told here.
            KLogger::WriteError("KWindowManager.ShowMessageBox: no message box to show \"{0}\".", text);
            co_return;
        }
        // Another showing or SetMessageBox may have supplied a box during the load; that one is
        // kept and used below.
        if (!manager->_messageBox) manager->_messageBox = loaded;
    }
    KWindowManager* manager = self.Get();
    KWindow_MessageBox* box = manager ? manager->_messageBox.Get() : nullptr;
    if (!box) co_return;
    Node& node = box->GetNode();
    if (node.ActiveSelf() && !manager->pendingAnswers_.empty())
        KLogger::WriteWarning(
            "KWindowManager.ShowMessageBox: a message box is still open; its answer goes to "
            "every caller waiting for it.");
    node.SetActive(true);
    if (Canvas* canvas = manager->GetBaseCanvas(); canvas && node.Parent() == &canvas->GetNode())
        node.SetAsLastSibling();
    box->SetType(mbtype);
    box->SetMessage(text);
    if (fun_res) {
        // All remembered callbacks must sit on one node, since ForgetPendingAnswers removes them
        // from that node alone. Those left on a previous box are dropped before the first one goes
        // onto the new box.
        if (manager->pendingAnswersNode_.Get() != &node) manager->ForgetPendingAnswers();
        KAnyHandler handler(KHandler<eMessageBoxButton>(std::move(fun_res)));
        KEventHandler::RegisterEvent(&node, kCloseWindow, handler);
        // The handler that was registered is the one kept, because removing it later needs it.
        manager->pendingAnswers_.push_back(std::move(handler));
        manager->pendingAnswersNode_ = &node;
    }
}

void KWindowManager::CloseMessageBox(eMessageBoxButton btnType) {
    KWindow_MessageBox* box = _messageBox.Get();
    if (!box) {
        KLogger::WriteWarning("KWindowManager.CloseMessageBox: there is no message box.");
        return;
    }
    Node& node = box->GetNode();
    if (!node.ActiveSelf()) {
        KLogger::WriteWarning(
            "KWindowManager.CloseMessageBox: the message box is already closed; the answer {0} "
            "is not given again.",
            static_cast<int>(btnType));
        return;
    }
    // Hidden before the callbacks run, so a second close from inside one is refused, and a
    // callback that shows the box again is not undone by a later hide.
    node.SetActive(false);
    // The callbacks of this showing answer once; a callback may show the box again and
    // register the next showing's callback meanwhile.
    std::vector<KAnyHandler> answering;
    // If callback A shows the box again with callback B, pendingAnswers_ then holds only B while
    // this list holds A, so the cleanup removes A and leaves B registered.
    answering.swap(pendingAnswers_);
    // A callback may destroy the box; the handle then gives null and the removal is skipped.
    Handle<Node> answered(&node);
    try {
        KEventHandler::ExecuteEvent(&node, kCloseWindow, btnType);
    } catch (...) {
        // The same cleanup is needed when a callback throws, or the old callbacks would also hear
        // the next showing's answer.
        if (Node* n = answered.Get())
            for (const KAnyHandler& handler : answering)
                KEventHandler::UnregisterEvent(n, kCloseWindow, handler);
        throw;
    }
    if (Node* n = answered.Get())
        for (const KAnyHandler& handler : answering)
            KEventHandler::UnregisterEvent(n, kCloseWindow, handler);
}

// Callbacks are removed without being called, so their callers get no answer. If the node is
// already gone, only the records are cleared.
void KWindowManager::ForgetPendingAnswers() {
    if (Node* node = pendingAnswersNode_.Get())
        for (const KAnyHandler& handler : pendingAnswers_)
            KEventHandler::UnregisterEvent(node, kCloseWindow, handler);
    pendingAnswers_.clear();
    pendingAnswersNode_.Reset();
}

// Setting the same box again keeps its waiting callbacks; a different box, or null, drops them
// unanswered.
void KWindowManager::SetMessageBox(KWindow_MessageBox* msgbox) {
    if (_messageBox.Get() != msgbox) ForgetPendingAnswers();
    _messageBox = msgbox;
}

} // namespace Kavro
