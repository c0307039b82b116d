// The framework's one entry for loading assets by name and for making nodes from node
// templates: loads at once or later, instantiation at a position, rotation and parent, and an
// optional cache of asset handles keyed by name alone. Operations without a kind use
// DefaultAssetType (AddressableAsset, which has no store here).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/presentation/KAsset.h"
#include "framework/presentation/eAssetType.h"
#include "platform/core/Node.h"
#include "platform/core/Task.h"

namespace Kavro {

class KAssetManager {
public:
    KAssetManager() = delete;

    static eAssetType DefaultAssetType() { return s_defaultAssetType; }
    static void SetDefaultAssetType(eAssetType type) { s_defaultAssetType = type; }
    static const std::map<std::string, std::shared_ptr<KAsset>>& CachingAssets() { return _cachingAssets; }

    // With `caching`, a handle cached under the name is returned whatever its kind; otherwise a
    // new unloaded handle (cached when asked).
    static std::shared_ptr<KAsset> GetAsset(eAssetType asset_type, std::string_view assetName,
                                            bool caching = false);
    static std::shared_ptr<KAsset> GetAsset(std::string_view assetName, bool caching = false) {
        return GetAsset(s_defaultAssetType, assetName, caching);
    }

    template <class T>
    static typename KAssetLoad<T>::Result Load(eAssetType asset_type, std::string_view assetName,
                                               bool caching = false) {
        return GetAsset(asset_type, assetName, caching)->template Load<T>();
    }
    template <class T>
    static typename KAssetLoad<T>::Result Load(std::string_view assetName, bool caching = false) {
        return Load<T>(s_defaultAssetType, assetName, caching);
    }
    template <class T>
    static Task<typename KAssetLoad<T>::Result> LoadAsync(eAssetType asset_type, std::string_view assetName,
                                                          bool caching = false) {
        return GetAsset(asset_type, assetName, caching)->template LoadAsync<T>();
    }
    template <class T>
    static Task<typename KAssetLoad<T>::Result> LoadAsync(std::string_view assetName, bool caching = false) {
        return LoadAsync<T>(s_defaultAssetType, assetName, caching);
    }

    // A node made from the template under the name (none for an empty name or nothing loaded).
    static Node* Instantiate(eAssetType asset_type, std::string_view assetName, Vector3 pos, Quaternion rot,
                             Node* parent = nullptr);
    // The T component of the new node (the node itself for T = Node), or none.
    template <class T>
    static T* Instantiate(eAssetType asset_type, std::string_view assetName, Vector3 pos, Quaternion rot,
                          Node* parent = nullptr) {
        return Pick<T>(Instantiate(asset_type, assetName, pos, rot, parent));
    }
    template <class T>
    static T* Instantiate(eAssetType asset_type, std::string_view assetName) {
        return Instantiate<T>(asset_type, assetName, Vector3{}, Quaternion::Identity(), nullptr);
    }
    template <class T>
    static T* Instantiate(std::string_view assetName, Vector3 pos, Quaternion rot, Node* parent = nullptr) {
        return Instantiate<T>(s_defaultAssetType, assetName, pos, rot, parent);
    }
    template <class T>
    static T* Instantiate(std::string_view assetName) {
        return Instantiate<T>(s_defaultAssetType, assetName, Vector3{}, Quaternion::Identity(), nullptr);
    }

    // Loads the template later if the handle is not loaded yet, then makes the node. A parent
    // destroyed while the load was under way gives none (with a log line) instead of a node
    // left at the top level.
    static Task<Node*> InstantiateAsync(eAssetType asset_type, std::string_view assetName, Vector3 pos,
                                        Quaternion rot, Node* parent = nullptr, bool caching = false);
    static Task<Node*> InstantiateAsync(eAssetType asset_type, std::string_view assetName) {
        return InstantiateAsync(asset_type, assetName, Vector3{}, Quaternion::Identity(), nullptr, false);
    }
    static Task<Node*> InstantiateAsync(std::string_view assetName, Vector3 pos, Quaternion rot,
                                        Node* parent = nullptr, bool caching = false) {
        return InstantiateAsync(s_defaultAssetType, assetName, pos, rot, parent, caching);
    }
    static Task<Node*> InstantiateAsync(std::string_view assetName) {
        return InstantiateAsync(s_defaultAssetType, assetName, Vector3{}, Quaternion::Identity(), nullptr,
                                false);
    }

    template <class T>
    static Task<T*> InstantiateAsync(eAssetType asset_type, std::string_view assetName, Vector3 pos,
                                     Quaternion rot, Node* parent = nullptr, bool caching = false) {
        Node* node = co_await InstantiateAsync(asset_type, assetName, pos, rot, parent, caching);
        co_return Pick<T>(node);
    }
    template <class T>
    static Task<T*> InstantiateAsync(eAssetType asset_type, std::string_view assetName) {
        return InstantiateAsync<T>(asset_type, assetName, Vector3{}, Quaternion::Identity(), nullptr, false);
    }
    template <class T>
    static Task<T*> InstantiateAsync(std::string_view assetName, Vector3 pos, Quaternion rot,
                                     Node* parent = nullptr, bool caching = false) {
        return InstantiateAsync<T>(s_defaultAssetType, assetName, pos, rot, parent, caching);
    }
    template <class T>
    static Task<T*> InstantiateAsync(std::string_view assetName) {
        return InstantiateAsync<T>(s_defaultAssetType, assetName, Vector3{}, Quaternion::Identity(), nullptr,
                                   false);
    }

    // Has no lasting effect: a cached handle stays cached.
    static void ReleaseAsset(std::string_view assetName);
    // Empties the cache, then lets the packed-resource store drop what nobody uses.
    static void ReleaseCachingAssets();

    // Nothing to download: does nothing for none, otherwise completes at the next turn.
    static Task<> DownloadAllAssets(const std::vector<std::string>* downloadAssetKeys);
    static float GetDownloadPercent() { return 0; }

private:
    template <class T>
    static T* Pick(Node* node) {
        if (!node) return nullptr;
        if constexpr (std::is_same_v<T, Node>)
            return node;
        else
            return node->GetComponent<T>();
    }

    static std::map<std::string, std::shared_ptr<KAsset>> _cachingAssets;
    static eAssetType s_defaultAssetType;
};

} // namespace Kavro
