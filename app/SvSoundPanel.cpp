/*
 * Turns button presses into changes of SvSoundSettings and shows the result as label text. The
 * panel keeps no sound state of its own: handlers change the settings, raise the click event that
 * SvRoot answers with a sound, and call Refresh to read the settings back.
 */
#include "app/SvSoundPanel.h"

#include <string>

#include "app/SvBase.h"
#include "app/SvSoundSettings.h"
#include "framework/core/KEventHandler.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvSoundPanel, "Kavro.Sorvane.SvSoundPanel");

void SvSoundPanel::Reflect(TypeBuilder<SvSoundPanel>& type) {
    type.Base<Component>()
        .Field("Overlay", &SvSoundPanel::Overlay)
        .Field("MusicLabel", &SvSoundPanel::MusicLabel)
        .Field("EffectsLabel", &SvSoundPanel::EffectsLabel)
        .Field("VolumeLabel", &SvSoundPanel::VolumeLabel)
        .Method("OnClick_Open", &SvSoundPanel::OnClick_Open)
        .Method("OnClick_Close", &SvSoundPanel::OnClick_Close)
        .Method("OnClick_Music", &SvSoundPanel::OnClick_Music)
        .Method("OnClick_Effects", &SvSoundPanel::OnClick_Effects)
        .Method("OnClick_Volume", &SvSoundPanel::OnClick_Volume);
}

namespace {

// The literal is wrapped in a std::string because that is the argument type SvRoot's click handler
// takes.
void RaiseClick(const char* label) {
    KEventHandler::ExecuteEvent(SvBase::OnClickButton, std::string(label));
}

// High leaves the switch and shares the last return with any value outside the enum, so there is
// always a label.
const char* VolumeName(SvSoundSettings::eVolumeStep step) {
    switch (step) {
    case SvSoundSettings::eVolumeStep::Low:
        return "작게";
    case SvSoundSettings::eVolumeStep::Middle:
        return "보통";
    case SvSoundSettings::eVolumeStep::High:
        break;
    }
    return "크게";
}

// A label that is unset or already gone is skipped, so the others still update.
void SetLabel(const Handle<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->SetText(text);
}

} // namespace

// Each enable starts with the overlay hidden, whatever state it was left in.
void SvSoundPanel::OnEnable() {
    if (Node* overlay = Overlay.Get()) overlay->SetActive(false);
    Refresh();
}

// Looks at the overlay's own active flag, not its parents'; without an overlay the panel counts as
// closed.
bool SvSoundPanel::IsOpen() const {
    const Node* overlay = Overlay.Get();
    return overlay && overlay->ActiveSelf();
}

void SvSoundPanel::OnClick_Open() {
    RaiseClick("Sound");
    // The settings are shared, so they may have changed elsewhere since the last refresh; the
    // labels are set before the overlay appears.
    Refresh();
    if (Node* overlay = Overlay.Get()) overlay->SetActive(true);
}

void SvSoundPanel::OnClick_Close() {
    RaiseClick("SoundClose");
    if (Node* overlay = Overlay.Get()) overlay->SetActive(false);
}

void SvSoundPanel::OnClick_Music() {
    RaiseClick("SoundMusic");
    SvSoundSettings::SetMusicOn(!SvSoundSettings::MusicOn());
    Refresh();
}

// The click comes after the change: switching effects on is heard, switching them off is not,
// and a new volume step is heard at its own volume.
void SvSoundPanel::OnClick_Effects() {
    SvSoundSettings::SetEffectsOn(!SvSoundSettings::EffectsOn());
    RaiseClick("SoundEffects");
    Refresh();
}

void SvSoundPanel::OnClick_Volume() {
    SvSoundSettings::NextVolume();
    RaiseClick("SoundVolume");
    Refresh();
}

void SvSoundPanel::Refresh() {
    SetLabel(MusicLabel, SvSoundSettings::MusicOn() ? "음악 켜짐" : "음악 꺼짐");
    SetLabel(EffectsLabel, SvSoundSettings::EffectsOn() ? "효과음 켜짐" : "효과음 꺼짐");
    SetLabel(VolumeLabel, std::string("소리 크기: ") + VolumeName(SvSoundSettings::Volume()));
}

} // namespace Kavro::Sorvane
