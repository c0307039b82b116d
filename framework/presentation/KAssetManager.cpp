/*
 * Hands out asset handles and makes nodes through them. Both instantiation paths get a handle from
 * GetAsset, load it as a node template if it is not loaded, and leave the copying to the handle.
 * The cache and the default kind are static state, used here without a lock.
 */
#include "framework/presentation/KAssetManager.h"

#include "framework/util/KLogger.h"
#include "platform/core/Object.h"

namespace Kavro {

std::map<std::string, std::shared_ptr<KAsset>> KAssetManager::_cachingAssets;
eAssetType KAssetManager::s_defaultAssetType = eAssetType::AddressableAsset;

std::shared_ptr<KAsset> KAssetManager::GetAsset(eAssetType asset_type, std::string_view assetName,
                                                bool caching) {
    std::string name(assetName);
    // The kind is not compared: with "Hero" cached as Text, a caching request for it as
    // EngineResources gets the Text handle, which loads nothing.
    if (caching)
        if (auto it = _cachingAssets.find(name); it != _cachingAssets.end()) return it->second;
    auto asset = std::make_shared<KAsset>(asset_type, name);
    if (caching) _cachingAssets.emplace(std::move(name), asset);
    return asset;
}

Node* KAssetManager::Instantiate(eAssetType asset_type, std::string_view assetName, Vector3 pos,
                                 Quaternion rot, Node* parent) {
    if (assetName.empty()) return nullptr;
    auto asset = GetAsset(asset_type, assetName, false);
    if (!asset->IsLoaded()) asset->Load<Node>();
    return asset->Instantiate(pos, rot, parent);
}

Task<Node*> KAssetManager::InstantiateAsync(eAssetType asset_type, std::string_view assetName, Vector3 pos,
                                            Quaternion rot, Node* parent, bool caching) {
    // Copied before the first wait: the caller's text and parent may not outlive it.
    const std::string name(assetName);
    const Handle<Node> parentHandle(parent);
    // An empty handle alone cannot tell "no parent given" from "parent destroyed during the wait";
    // this flag does.
    const bool hasParent = parent != nullptr;
    if (name.empty()) co_return nullptr;
    auto asset = GetAsset(asset_type, name, caching);
    // A load error thrown here fails the returned task, while an error in making the node is
    // logged and gives null.
    if (!asset->IsLoaded()) co_await asset->LoadAsync<Node>();
    if (hasParent && !parentHandle) {
        KLogger::WriteError("[KAsset][{0}]{1}", name,
                            "the parent was destroyed before the node could be made");
        co_return nullptr;
    }
    Node* node = co_await asset->InstantiateAsync(pos, rot, parentHandle.Get());
    co_return node;
}

void KAssetManager::ReleaseAsset(std::string_view assetName) {
    GetAsset(s_defaultAssetType, assetName, false)->Release();
}

void KAssetManager::ReleaseCachingAssets() {
    // Cleared first, so that the cache's own references no longer count as use when the store
    // looks for unused assets.
    _cachingAssets.clear();
    Resources::UnloadUnusedAssets();
}

Task<> KAssetManager::DownloadAllAssets(const std::vector<std::string>* downloadAssetKeys) {
    // Only a null pointer ends here; an empty list still goes through KAsset and its main-thread
    // turn.
    if (!downloadAssetKeys) {
        TaskSource<> done;
        done.SetResult();
        return done.GetTask();
    }
    return KAsset::DownloadAllAssets(*downloadAssetKeys);
}

} // namespace Kavro
