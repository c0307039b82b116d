/*
 * Makes the probe classes known to the type registry, so scenes and templates can name them, and
 * supplies the fixture folder and the shared event list.
 */
#include "tests/framework/presentation/PresentationProbes.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro::Tests {

KAVRO_REGISTER_TYPE(ProbeScene, "Kavro.Tests.ProbeScene").Base<KScene>();
KAVRO_REGISTER_TYPE(SvScene_MainGame, "Kavro.Tests.SvScene_MainGame").Base<ProbeScene>();
KAVRO_REGISTER_TYPE(CrateBase, "Kavro.Tests.CrateBase").Base<Component>();
KAVRO_REGISTER_TYPE(CrateProbe, "Kavro.Tests.CrateProbe")
    .Base<CrateBase>()
    .Field("weight", &CrateProbe::weight);

std::filesystem::path PresentationFixtures() {
    // tests/framework/presentation/PresentationProbes.cpp -> tests/fixtures/scenes/framework
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "scenes" /
           "framework";
}

std::vector<std::string>& SceneEvents() {
    // One list for the whole test program, created on first use; a test wanting only its own
    // events must clear it.
    static std::vector<std::string> events;
    return events;
}

} // namespace Kavro::Tests
