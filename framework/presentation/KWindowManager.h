// The framework's layer of windows drawn over the current screen. A window class T (derived
// from KWindow_base) is the node template "{GuiPath}{ClassName}.template", instantiated through
// the asset manager on first use and kept in a list in loading order; the manager finds it
// again by class, opens it on its drawing surface (BaseCanvas), positions, toggles, hides or
// destroys it. It also shows the one shared message box, whose answer comes back through the
// event hub as the entity event "CloseWindow" on the box's node, and runs a full-screen fade.
// PostCanvas is a second surface for what is drawn above the windows (the match's combo texts).
#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/core/KAnyHandler.h"
#include "framework/core/KSingleton.h"
#include "framework/presentation/KWindow_MessageBox.h"
#include "framework/presentation/KWindow_base.h"
#include "framework/presentation/eMessageBoxButton.h"
#include "framework/presentation/eMessageBoxType.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Task.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

class Canvas;
class Image;
class RectTransform;

class KWindowManager : public KSingleton<KWindowManager> {
public:
    using MessageBoxCallback = std::function<void(eMessageBoxButton)>;

    // What the manager needs to know of a window class.
    struct WindowClass {
        std::string ShortName; // "KWindow_MessageBox"
        std::string GuiPath;   // the static GuiPath() seen from the class
        bool (*IsA)(const KWindow_base*) = nullptr;
    };
    template <class T>
    static WindowClass ClassOf() {
        static_assert(std::is_base_of_v<KWindow_base, T>, "windows derive from KWindow_base");
        return {ShortClassName(typeid(T)), std::string(T::GuiPath()),
                [](const KWindow_base* w) { return dynamic_cast<const T*>(w) != nullptr; }};
    }

    // The manager when one exists (never creates one, unlike Instance()).
    static KWindowManager* Existing();

    // The surface windows open on: the one set on the node, else the canvas of its own node.
    Canvas* GetBaseCanvas() const;
    Canvas* GetPostCanvas() const { return PostCanvas.Get(); }
    Image* FadeImage() const { return _fade_image.Get(); }
    // Normally set on the node; for managers built in code.
    void SetBaseCanvas(Canvas* canvas);
    void SetPostCanvas(Canvas* canvas);
    void SetFadeImage(Image* image);
    // The loaded windows in loading order (windows destroyed behind the manager's back are left out).
    std::vector<KWindow_base*> Windows() const;
    KWindow_MessageBox* MessageBox() const { return _messageBox.Get(); }

    // ---- by class ----
    template <class T>
    T* FindWindow() {
        return static_cast<T*>(FindWindow(ClassOf<T>()));
    }
    // Completes once a T is loaded (checked once per frame); loads nothing, never gives up.
    template <class T>
    Task<T*> FindWindowAsync() {
        return Cast<T>(FindWindowAsync(ClassOf<T>()));
    }
    template <class T>
    Task<T*> LoadWindowAsync() {
        return Cast<T>(LoadWindowAsync(ClassOf<T>()));
    }
    template <class T>
    Task<T*> OpenWindowAsync(float x, float y, bool fullscreen = false) {
        return Cast<T>(OpenWindowAsync(ClassOf<T>(), x, y, fullscreen));
    }
    template <class T>
    Task<T*> OpenWindowAsync(bool fullscreen = true) {
        return OpenWindowAsync<T>(0, 0, fullscreen);
    }
    // Without waiting; a failure is written to the log.
    template <class T>
    void OpenWindow(bool fullscreen = true) {
        OpenWindowAsync<T>(0, 0, fullscreen);
    }
    template <class T>
    void OpenWindow(float x, float y) {
        OpenWindowAsync<T>(x, y, false);
    }
    template <class T>
    bool IsOpend() {
        return IsOpend(ClassOf<T>());
    }
    // Hides the T when it is open, else opens it at (x, y).
    template <class T>
    Task<> ToggleWindowAsync(float x, float y) {
        return ToggleWindowAsync(ClassOf<T>(), x, y);
    }
    template <class T>
    void ToggleWindow(float x, float y) {
        ToggleWindowAsync<T>(x, y);
    }
    // Destroys (or only hides) the first loaded T.
    template <class T>
    void CloseWindow(bool destroy = true) {
        CloseWindow(FindWindow<T>(), destroy);
    }

    // ---- the same by class description ----
    KWindow_base* FindWindow(const WindowClass& cls);
    Task<KWindow_base*> FindWindowAsync(const WindowClass& cls);
    virtual Task<KWindow_base*> LoadWindowAsync(const WindowClass& cls);
    Task<KWindow_base*> OpenWindowAsync(const WindowClass& cls, float x, float y, bool fullscreen);
    bool IsOpend(const WindowClass& cls);
    Task<> ToggleWindowAsync(const WindowClass& cls, float x, float y);

    // ---- given windows ----
    // Hides the window (it stays loaded), or destroys it and forgets it; none does nothing.
    void CloseWindow(KWindow_base* window, bool destroy = false);
    void CloseAllWindows();
    void DestroyAllWindows();
    // Re-parents a layout rectangle onto PostCanvas (canvasType 1) or BaseCanvas (any other).
    virtual void MoveToCanvas(RectTransform* rect, int canvasType);

    // Fades the screen to white over `duration` seconds, calls `fun_next`, waits 0.5 s and fades
    // back. With a duration of 0 or less `fun_next` runs at once.
    virtual void FadeOutIn(float duration, std::function<void()> fun_next);
    bool IsFading() const { return fadesRunning_ > 0; }

    // ---- the shared message box ----
    // Shows it (loading it on its first showing) with the type's buttons and the text; the
    // answer goes to `fun_res` once, through "CloseWindow" on the box's node.
    void ShowMessageBox(eMessageBoxType mbtype, std::string text, MessageBoxCallback fun_res = nullptr);
    void ShowErrorMessage(std::string text, MessageBoxCallback fun_res = nullptr) {
        ShowMessageBox(eMessageBoxType::None, std::move(text), std::move(fun_res));
    }
    // Hides the box and reports `btnType` to the callbacks waiting for this showing. A box that
    // is not open is not answered again (a log line says so).
    void CloseMessageBox(eMessageBoxButton btnType = eMessageBoxButton::OK);
    void SetMessageBox(KWindow_MessageBox* msgbox);
    // The showing under way, as a task (tests and callers that must wait for the load).
    const Task<>& PendingMessageBox() const { return showing_; }

    static void Reflect(TypeBuilder<KWindowManager>& type);

protected:
    void OnCreate() override;
    // Fades end with the manager's routines: the image is hidden rather than left half white.
    void OnDisable() override;
    void OnDestroy() override;

    Handle<Image> _fade_image;
    Handle<Canvas> BaseCanvas;
    Handle<Canvas> PostCanvas;
    std::vector<Handle<KWindow_base>> _windows;
    Handle<KWindow_MessageBox> _messageBox;

private:
    template <class T>
    static Task<T*> Cast(Task<KWindow_base*> task) {
        KWindow_base* window = co_await task;
        co_return dynamic_cast<T*>(window);
    }
    static std::string ShortClassName(const std::type_info& type);
    // Drops windows whose nodes are gone or going, with a log line for each.
    void PruneWindows();
    Task<> ShowMessageBoxLater(Handle<KWindowManager> self, eMessageBoxType mbtype, std::string text,
                               MessageBoxCallback fun_res);
    void ForgetPendingAnswers();
    Routine FadeRoutine(float duration, std::function<void()> fun_next);
    Routine WaitForWindowRoutine(WindowClass cls, TaskSource<KWindow_base*> source);

    // The callbacks registered for the showings not answered yet, with the node they sit on.
    std::vector<KAnyHandler> pendingAnswers_;
    Handle<Node> pendingAnswersNode_;
    Task<> showing_;
    // Fade routines under way.
    int fadesRunning_ = 0;
};

} // namespace Kavro
