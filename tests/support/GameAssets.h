// Where the game's shipped resources are for tests that boot the real scenes, and small helpers
// to find scene nodes by path and to tap user-interface controls as a pupil would.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/input/Input.h"
#include "platform/math/Vector.h"
#include "platform/ui/RectTransform.h"

namespace Kavro::Tests {

// tests/support/GameAssets.h -> the repository's assets/
inline std::filesystem::path SourceAssets() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
}

// What the build writes (the quiz data file) sits in <build>/assets, beside <build>/tests/.
inline std::filesystem::path BuildAssets() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().parent_path() / "assets";
    return SourceAssets().parent_path() / "build" / "assets";
}

inline std::filesystem::path BuiltQuizData() {
    return BuildAssets() / "Resources" / "DataInfo" / "QuizTable.bytes";
}

// A node by a scene path whose first name is a root's.
inline Node* FindPath(Engine& engine, const std::string& path) {
    std::string root = path.substr(0, path.find('/'));
    std::string rest = path.size() > root.size() ? path.substr(root.size() + 1) : "";
    for (Node* node : engine.Roots())
        if (node->Name() == root) return rest.empty() ? node : node->Find(rest);
    return nullptr;
}

inline std::string PathOf(const Node* node) {
    std::string path = node->Name();
    for (const Node* p = node->Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// The middle of a user-interface node in screen points (inside a root canvas world positions
// are screen points).
inline Vector2 ScreenMiddle(const Node& node) {
    const RectTransform* rect = node.GetComponent<RectTransform>();
    if (!rect) {
        Vector3 p = node.GetTransform().Position();
        return {p.x, p.y};
    }
    auto corners = rect->WorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// A press and a release at `point`, each in its own frame, as a finger or the mouse gives them.
inline void Tap(HeadlessBackend& backend, Engine& engine, Vector2 point) {
    Input* input = Input::Of(engine);
    input->Push({InputEvent::Type::PointerMove, point});
    input->Push({InputEvent::Type::PointerDown, point});
    backend.Step();
    input->Push({InputEvent::Type::PointerUp, point});
    backend.Step();
}

} // namespace Kavro::Tests
