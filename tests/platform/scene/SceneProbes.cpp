/*
 * Ties the probe types to the names that data uses for them, and prepares the resource store for
 * scene tests. The registrations are namespace-scope statements, so no test has to call them.
 * UseSceneFixtures is different: a test calls it before loading anything, since it installs the
 * ".probe" loader and points the store at two folders that SceneFixtures builds from this source
 * file's own location.
 */
#include "tests/platform/scene/SceneProbes.h"

#include <stdexcept>

#include "platform/core/SynchronizationContext.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/Resources.h"

namespace Kavro::Tests {

// Sleepy has the value 7, so a conversion that used a member's position (2) in place of its
// registered value would give the wrong mood.
KAVRO_REGISTER_TYPE(ProbeMood, "Kavro.Tests.ProbeMood")
    .EnumMember("Calm", ProbeMood::Calm)
    .EnumMember("Angry", ProbeMood::Angry)
    .EnumMember("Sleepy", ProbeMood::Sleepy);
KAVRO_REGISTER_TYPE(ProbeAsset, "Kavro.Tests.ProbeAsset").Base<Asset>();
KAVRO_REGISTER_TYPE(ProbeInner, "Kavro.Tests.ProbeInner")
    .Field("count", &ProbeInner::count)
    .Field("label", &ProbeInner::label)
    .Field("at", &ProbeInner::at);
// "Overloaded" is registered twice, once for int and once for text, so a lookup by that name has
// to choose by argument type. The C++ methods have different names, which keeps each member
// pointer unambiguous without a cast.
KAVRO_REGISTER_TYPE(ClickTarget, "Kavro.Tests.ClickTarget")
    .Base<Component>()
    .Method("OnClick_Continue", &ClickTarget::OnClick_Continue)
    .Method("TakeFloat", &ClickTarget::TakeFloat)
    .Method("TakeDouble", &ClickTarget::TakeDouble)
    .Method("TakeBool", &ClickTarget::TakeBool)
    .Method("TakeText", &ClickTarget::TakeText)
    .Method("TakeLong", &ClickTarget::TakeLong)
    .Method("TakeTwo", &ClickTarget::TakeTwo)
    .Method("Overloaded", &ClickTarget::Overloaded)
    .Method("Overloaded", &ClickTarget::OverloadedText)
    .Method("Fail", &ClickTarget::Fail);
KAVRO_REGISTER_TYPE(DerivedClickTarget, "Kavro.Tests.DerivedClickTarget").Base<ClickTarget>();
// power_ is private, so "power" goes through its getter and setter. The lifecycle records such as
// i32AtCreate are left unregistered: they report what OnCreate and OnEnable saw and are not input.
KAVRO_REGISTER_TYPE(EverythingProbe, "Kavro.Tests.EverythingProbe")
    .Base<Component>()
    .Field("flag", &EverythingProbe::flag)
    .Field("i8", &EverythingProbe::i8)
    .Field("u8", &EverythingProbe::u8)
    .Field("i16", &EverythingProbe::i16)
    .Field("u16", &EverythingProbe::u16)
    .Field("i32", &EverythingProbe::i32)
    .Field("u32", &EverythingProbe::u32)
    .Field("i64", &EverythingProbe::i64)
    .Field("u64", &EverythingProbe::u64)
    .Field("f", &EverythingProbe::f)
    .Field("d", &EverythingProbe::d)
    .Field("text", &EverythingProbe::text)
    .Field("mood", &EverythingProbe::mood)
    .Field("v2", &EverythingProbe::v2)
    .Field("v3", &EverythingProbe::v3)
    .Field("rot", &EverythingProbe::rot)
    .Field("color", &EverythingProbe::color)
    .Field("color32", &EverythingProbe::color32)
    .Field("inner", &EverythingProbe::inner)
    .Field("list", &EverythingProbe::list)
    .Field("bits", &EverythingProbe::bits)
    .Field("triple", &EverythingProbe::triple)
    .Field("inners", &EverythingProbe::inners)
    .Field("table", &EverythingProbe::table)
    .Field("byNumber", &EverythingProbe::byNumber)
    .Field("byMood", &EverythingProbe::byMood)
    .Field("probe", &EverythingProbe::probe)
    .Field("note", &EverythingProbe::note)
    .Field("anyAsset", &EverythingProbe::anyAsset)
    .Field("prefab", &EverythingProbe::prefab)
    .Field("nodeRef", &EverythingProbe::nodeRef)
    .Field("nodePtr", &EverythingProbe::nodePtr)
    .Field("targetRef", &EverythingProbe::targetRef)
    .Field("targetPtr", &EverythingProbe::targetPtr)
    .Field("anyRef", &EverythingProbe::anyRef)
    .Field("nodeList", &EverythingProbe::nodeList)
    .Field("onClick", &EverythingProbe::onClick)
    .Property("power", &EverythingProbe::Power, &EverythingProbe::SetPower);

std::filesystem::path SceneFixtures(const std::string& name) {
    // tests/platform/scene/SceneProbes.cpp -> tests/fixtures/scenes/<name>
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "scenes" /
           name;
}

void UseSceneFixtures() {
    Resources::RegisterLoader<ProbeAsset>(
        {".probe"}, [](std::vector<std::uint8_t> bytes, const std::string&) {
            std::string text(bytes.begin(), bytes.end());
            // Trimming comes before the comparison, so a file holding "BROKEN\r\n" still matches.
            // Line breaks inside the text are kept.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text == "BROKEN") throw std::runtime_error("the probe says it is broken");
            auto asset = std::make_shared<ProbeAsset>();
            asset->text = text;
            // Taken inside the loader, so it names the thread that decoded the bytes, not the one
            // that asked for the asset.
            asset->decodedOnThread = CurrentThreadId();
            return asset;
        });
    Resources::SetRoots({SceneFixtures("main"), SceneFixtures("extra")});
}

} // namespace Kavro::Tests
