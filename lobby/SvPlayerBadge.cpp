#include "lobby/SvPlayerBadge.h"

#include "data/SvNetDataCenter.h"
#include "platform/ui/Text.h"
#include "server/NetworkManager.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvPlayerBadge, "Kavro.Sorvane.SvPlayerBadge");

void SvPlayerBadge::Reflect(TypeBuilder<SvPlayerBadge>& type) {
    type.Base<Component>().Field("Label", &SvPlayerBadge::Label).Field("Frame", &SvPlayerBadge::Frame);
}

std::string SvPlayerBadge::Caption() {
    if (NetworkManager::uuid.empty()) return {};
    std::string who = NetworkManager::isGuestLogin || NetworkManager::loginId.empty()
                          ? std::string("손님")
                          : NetworkManager::loginId;
    // Only a grade the pupil chose or the server reported: the selection starts at grade 1
    // for everyone.
    const int grade = NetworkManager::knownGrade;
    if (grade >= 1 && grade <= SvNetDataCenter::GradeCount) who += " · " + std::to_string(grade) + "학년";
    return who;
}

void SvPlayerBadge::OnEnable() {
    drawn_ = false;
    Refresh();
}

// Polled: the login and the grade change in places that know nothing of the badge, and the
// comparison costs nothing next to a frame.
void SvPlayerBadge::OnUpdate() {
    Refresh();
}

void SvPlayerBadge::Refresh() {
    std::string caption = Caption();
    const bool visible = !caption.empty();
    if (drawn_ && caption == shown_ && visible == visible_) return;
    drawn_ = true;
    shown_ = caption;
    visible_ = visible;
    if (Text* label = Label.Get()) label->SetText(caption);
    if (Node* frame = Frame.Get()) frame->SetActive(visible);
}

} // namespace Kavro::Sorvane
