/*
 * Sets up the window manager with its canvases and fade image, then drives a repeating round of
 * windows. The driver keeps its state in two timers, one for the loading bar and one for the pause
 * between rounds. Frame updates move them on, and callbacks from the windows set them going again.
 */
#include "DemoWindows.h"

#include <algorithm>

#include "framework/presentation/KWindowManager.h"
#include "framework/presentation/KWindow_Loading.h"
#include "framework/presentation/KWindow_MessageBox.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

namespace {

constexpr float kLoadingSeconds = 2.5f;
constexpr float kPauseSeconds = 8.0f;

// Fills the loading window's bar, then asks; "아니요" loads again, "예" answers with a second
// box and leaves the screen to the demo's own button for a while before the next round.
class DemoWindowsDriver : public Component {
public:
    void StartLoading() {
        _loading = -1; // until the window is there
        // With no manager, or when the window fails to open, `_loading` stays at -1 and the cycle
        // stops there. The callback holds a handle because the driver may be gone by the time the
        // window is ready.
        if (KWindowManager* windows = KWindowManager::Instance())
            windows->OpenWindowAsync<KWindow_Loading>(0, 0).ContinueWith(
                [self = Handle<DemoWindowsDriver>(this)](Task<KWindow_Loading*> opened) {
                    DemoWindowsDriver* driver = self.Get();
                    if (!driver) return;
                    if (opened.IsFaulted() || !opened.Result()) {
                        Log::Error("Demo: the loading window cannot be shown (is the assets folder there?)");
                        return;
                    }
                    driver->_loading = 0;
                });
    }

protected:
    void OnStart() override { StartLoading(); }
    void OnUpdate() override {
        // The subtraction happens only while the pause is above 0, so crossing zero starts one
        // round: 0.01 less a frame of 0.016 gives -0.006, and later frames skip this.
        if (_restartIn > 0 && (_restartIn -= GetEngine().GetTime().deltaTime) <= 0) StartLoading();
        if (_loading < 0) return;
        _loading += GetEngine().GetTime().deltaTime;
        KWindow_Loading* window = KWindow_Loading::Instance();
        if (!window) return;
        window->SetProgress(std::min(_loading / kLoadingSeconds, 1.0f));
        // The bar is full at 2.5 seconds and stays on screen, full, until 2.9.
        if (_loading < kLoadingSeconds + 0.4f) return;
        // Without this reset the next frame would close the window and ask again.
        _loading = -1;
        window->Close();
        Ask();
    }

private:
    void Ask() {
        Handle<DemoWindowsDriver> self(this);
        KWindow_MessageBox::Open(
            eMessageBoxType::YESNO, "한글 놀이를 시작할까요?", [self](eMessageBoxButton answer) {
                DemoWindowsDriver* driver = self.Get();
                if (!driver) return;
                // Any answer but YES loads again at once. The second box starts the pause
                // whichever button closes it.
                if (answer == eMessageBoxButton::YES)
                    KWindow_MessageBox::Open(eMessageBoxType::OK, "좋아요! 이제 가운데 단추를 눌러 보세요.",
                                             [self](eMessageBoxButton) {
                                                 // Time to try the button before the next round.
                                                 if (DemoWindowsDriver* d = self.Get())
                                                     d->_restartIn = kPauseSeconds;
                                             });
                else
                    driver->StartLoading();
            });
    }

    // Seconds of loading shown so far; below 0 no bar is being filled.
    float _loading = -1;
    // Seconds left of the pause; at 0 or below no restart is pending.
    float _restartIn = 0;
};

Canvas* AddCanvas(Engine& engine, const char* name, Node* parent, int order) {
    Canvas* canvas = engine.CreateNode(name, parent)->AddComponent<Canvas>();
    canvas->sortingOrder = order;
    return canvas;
}

} // namespace

void DemoWindows::Build(Engine& engine) {
    Node* node = engine.CreateNode("KWindowManager");
    Canvas* base = AddCanvas(engine, "BaseCanvas", node, 50);
    Canvas* post = AddCanvas(engine, "PostCanvas", node, 60);
    Canvas* fadeCanvas = AddCanvas(engine, "FadeCanvas", node, 90);
    Node* fade = engine.CreateNode("Fade", &fadeCanvas->GetNode());
    fade->AddComponent<RectTransform>()->Configure({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Image* fadeImage = fade->AddComponent<Image>();
    fadeImage->color = {1, 1, 1, 0};
    fade->SetActive(false);

    // The surfaces are set before the driver is added, since its start opens a window through this
    // manager.
    KWindowManager* windows = node->AddComponent<KWindowManager>();
    windows->SetBaseCanvas(base);
    windows->SetPostCanvas(post);
    windows->SetFadeImage(fadeImage);
    node->AddComponent<DemoWindowsDriver>();
}

} // namespace Kavro
