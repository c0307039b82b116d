// Registered test classes for the scene and asset manager tests: scenes that record their enable
// and disable steps, a component carried by a template, and the fixture folder.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/presentation/KScene.h"
#include "platform/core/Component.h"

namespace Kavro::Tests {

// tests/fixtures/scenes/framework
std::filesystem::path PresentationFixtures();

// "enable <scene> current=<current scene>" and "disable ..." lines, in order.
std::vector<std::string>& SceneEvents();

class ProbeScene : public KScene {
public:
    bool failOnEnable = false;

protected:
    void OnEnable() override {
        Record("enable");
        if (failOnEnable) throw std::runtime_error("the scene failed to open");
        KScene::OnEnable();
    }
    void OnDisable() override { Record("disable"); }

private:
    void Record(const char* what) {
        SceneEvents().push_back(std::string(what) + " " + Name() +
                                " current=" + (Current() ? Current()->Name() : std::string("none")));
    }
};

// Named like the game's match scene, to be found by its class name.
class SvScene_MainGame : public ProbeScene {};

class CrateBase : public Component {};
class CrateProbe : public CrateBase {
public:
    int weight = 0;
};

} // namespace Kavro::Tests
