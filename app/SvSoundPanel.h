// The sound panel opened by the sound buttons of the lobby and of the pause popup: music on or
// off, effects on or off and the volume step, each one button whose label says the state. The
// component sits on an always-active node; `Overlay` is what is shown and hidden.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Text;
}

namespace Kavro::Sorvane {

class SvSoundPanel : public Component {
public:
    Handle<Node> Overlay;
    Handle<Text> MusicLabel;
    Handle<Text> EffectsLabel;
    Handle<Text> VolumeLabel;

    void OnClick_Open();
    void OnClick_Close();
    void OnClick_Music();
    void OnClick_Effects();
    void OnClick_Volume();

    bool IsOpen() const;
    // The labels from the current settings.
    void Refresh();

    static void Reflect(TypeBuilder<SvSoundPanel>& type);

protected:
    void OnEnable() override;
};

} // namespace Kavro::Sorvane
