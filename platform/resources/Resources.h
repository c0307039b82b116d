// The packed resources: files under one or more root folders, addressed by a path without
// extension ("Sound/BGM/18. InGame", "Prefabs/Block") and decoded by the loader registered for
// the requested asset type. Loaded objects are cached per (type, path), so repeated loads share
// one object until UnloadUnusedAssets drops the entries nobody else holds.
//
// Roots: those given to SetRoots; otherwise the folders in the environment variable
// SORVANE_ASSETS (separated by ':'); otherwise the folder "assets" next to the executable.
// The first root holding a matching file wins; within a root, extensions are tried in the order
// the loader lists them.
//
// A missing path gives null quietly. A file that is there but cannot be read or decoded gives
// null and one log line naming the path and the problem: decoders report a broken file by
// throwing (the message is what the line says) and do not log themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Task.h"
#include "platform/resources/Asset.h"

namespace Kavro {

class Resources {
public:
    Resources() = delete;

    // Decodes a file's bytes; `file` is the file's name relative to its root ("Prefabs/Block.template").
    template <class T>
    using Decoder =
        std::function<std::shared_ptr<T>(std::vector<std::uint8_t> bytes, const std::string& file)>;

    // An asset as the type it was asked for: `typed` points at the object as that type (it may
    // differ from asset.get() when the requested type is a base).
    struct LoadedAsset {
        std::shared_ptr<Asset> asset;
        void* typed = nullptr;
    };

    // Replaces the roots (and empties the cache, since paths may now mean other files). An
    // empty list goes back to the default roots.
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static std::vector<std::filesystem::path> Roots();

    // Registers (or replaces) the loader of asset type T for the given extensions (".png").
    template <class T, class F>
    static void RegisterLoader(std::vector<std::string> extensions, F decode) {
        static_assert(std::is_base_of_v<Asset, T>, "loaders make assets");
        Decoder<T> typed(std::move(decode));
        AddLoader(
            typeid(T), std::move(extensions),
            [typed](std::vector<std::uint8_t> bytes, const std::string& file) -> std::shared_ptr<Asset> {
                return typed(std::move(bytes), file);
            },
            [](Asset* a) -> void* { return static_cast<T*>(a); });
    }
    static bool HasLoader(std::type_index type);
    // The file a load of `path` as `type` would read, if there is one.
    static std::optional<std::filesystem::path> Locate(std::type_index type, std::string_view path);

    // Loads at once (cached). Null when the path is missing or the file is broken.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        LoadedAsset a = LoadAs(typeid(T), path);
        if (!a.asset || !a.typed) return nullptr;
        return std::shared_ptr<T>(a.asset, static_cast<T*>(a.typed));
    }
    // The file is read on a worker thread; decoding, caching and completion happen on the main
    // thread during the engine's next frames. Without a running engine, or off the main thread,
    // it loads at once.
    template <class T>
    static Task<std::shared_ptr<T>> LoadAsync(std::string_view path) {
        LoadedAsset a = co_await LoadAsAsync(typeid(T), path);
        if (!a.asset || !a.typed) co_return std::shared_ptr<T>();
        co_return std::shared_ptr<T>(a.asset, static_cast<T*>(a.typed));
    }

    // The same loads for a type known only at run time. A type without a loader of its own is
    // served by the loaders of registered types derived from it.
    static LoadedAsset LoadAs(std::type_index type, std::string_view path);
    static Task<LoadedAsset> LoadAsAsync(std::type_index type, std::string_view path);

    // Files were added under the roots while the program runs (the browser build fetches its
    // music after the first frame): a path that was missing may load now. Code that waits for
    // such a file compares FilesAddedCount() with the count it saw when the file was missing.
    static void NoteFilesAdded();
    static std::uint64_t FilesAddedCount();

    // Drops every cached object that nobody outside the cache holds; returns how many went.
    static int UnloadUnusedAssets();
    // Blocks until the worker has read every file asked for so far (tests, shutdown).
    static void WaitForPendingReads();

private:
    static void
    AddLoader(std::type_index type, std::vector<std::string> extensions,
              std::function<std::shared_ptr<Asset>(std::vector<std::uint8_t>, const std::string&)> decode,
              void* (*cast)(Asset*));
};

} // namespace Kavro
