/*
 * Draws a main stage button from a lock flag and a star count, with the star sprites taken from
 * the root's resource settings.
 */
#include "lobby/SvMainStageInfo.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvMainStageInfo, "Kavro.Sorvane.SvMainStageInfo");

void SvMainStageInfo::Reflect(TypeBuilder<SvMainStageInfo>& type) {
    type.Base<SvBaseObject>()
        .Field("Button", &SvMainStageInfo::Button)
        .Field("StarImages", &SvMainStageInfo::StarImages)
        .Method("InitInfo", &SvMainStageInfo::InitInfo);
}

void SvMainStageInfo::InitInfo(bool isLock, int starCount) {
    // Set before the resources are looked up, so the lock holds even without a root.
    if (Kavro::Button* button = Button.Get()) button->interactable = !isLock;
    // Without a root there are no star sprites to show; the images keep what they had.
    SvRoot::NResourceSetting* resources = Resources();
    if (!resources) return;
    for (int i = 0; i < static_cast<int>(StarImages.size()); ++i) {
        Image* star = StarImages[static_cast<std::size_t>(i)].Get();
        if (!star) continue;
        // A count of 2 lights images 0 and 1; zero or less lights none.
        star->sprite = i < starCount ? resources->StarOnSprite : resources->StarOffSprite;
    }
}

} // namespace Kavro::Sorvane
