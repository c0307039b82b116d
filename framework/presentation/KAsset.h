// A handle of one asset: its name (a resource path), its storage kind and, once loaded, the
// loaded object. Loads go through the packed-resource store for EngineResources; every other
// kind has no store and gives none. Loading as a node announces "OnNodeAssetLoaded".
//
// What a requested type T loads: an asset type (a sound, a texture, a template) as itself; the
// node type as the node template it is made from; a component type as a node template whose
// root carries exactly that component. The loaded object must be exactly of the requested
// class: anything else is an error (std::invalid_argument) raised to the caller.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "framework/presentation/eAssetType.h"
#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Task.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/resources/Asset.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"

namespace Kavro {

// How a requested type is loaded.
template <class T>
struct KAssetLoad {
    // Nodes and their components come out of node templates.
    static constexpr bool FromTemplate = std::is_same_v<T, Node> || std::is_base_of_v<Component, T>;
    static_assert(FromTemplate || std::is_base_of_v<Asset, T>, "loads give assets, nodes or components");
    using Object = std::conditional_t<FromTemplate, NodeTemplate, T>;
    using Result = std::shared_ptr<Object>;
    // Loads of a type that can hold a node are announced as "OnNodeAssetLoaded".
    static constexpr bool HoldsNode = std::is_same_v<T, Node>;
};

class KAsset : public std::enable_shared_from_this<KAsset> {
public:
    KAsset(eAssetType asset_type, std::string asset_name);

    const std::string& AssetName() const { return _assetName; }
    eAssetType AssetType() const { return _assetType; }
    bool IsLoaded() const { return _implAsset != nullptr; }
    const std::shared_ptr<Asset>& LoadedObject() const { return _implAsset; }

    // Loads (again, also when already loaded) and converts to T; none when nothing is stored
    // under the name or the kind has no store.
    template <class T>
    typename KAssetLoad<T>::Result Load() {
        typename KAssetLoad<T>::Result result;
        if (_assetType == eAssetType::EngineResources) {
            auto loaded = Resources::Load<typename KAssetLoad<T>::Object>(_assetName);
            _implAsset = loaded;
            result = Convert<T>(loaded);
        }
        if constexpr (KAssetLoad<T>::HoldsNode)
            KEventHandler::ExecuteEvent(KEvents::OnNodeAssetLoaded, result);
        return result;
    }

    // The same, with the packed-resource load completing later (on the main thread). A handle
    // kept by a shared pointer stays alive until the load completes; any other must be kept
    // alive by its owner.
    template <class T>
    Task<typename KAssetLoad<T>::Result> LoadAsync() {
        return LoadLater<T>(weak_from_this().lock(), this);
    }

    // A copy of the loaded template at a world position and rotation under `parent` (none: at
    // the top level); none when not loaded or of a kind without a store.
    Node* Instantiate(Vector3 pos, Quaternion rot, Node* parent);
    // Instantiate, completing at once; an error is logged as "[KAsset][name]message" and gives none.
    Task<Node*> InstantiateAsync(Vector3 pos, Quaternion rot, Node* parent);

    float GetLoadProgress() const { return 0; }
    bool IsLoadDone() const { return false; }
    void Release() {}

    static bool AddressableResourceExists(std::string_view key) { return false; }
    // Nothing to download here: completes at the main thread's next turn.
    static Task<> DownloadAllAssets(const std::vector<std::string>& keys);
    static float GetDownloadPercent() { return 0; }

private:
    template <class T>
    typename KAssetLoad<T>::Result Convert(const typename KAssetLoad<T>::Result& loaded) const {
        if (!loaded) return nullptr;
        using Object = typename KAssetLoad<T>::Object;
        if (typeid(*loaded) != typeid(Object))
            throw std::invalid_argument("\"" + _assetName + "\" is a " +
                                        TypeRegistry::ReadableName(typeid(*loaded)) + ", not a " +
                                        TypeRegistry::ReadableName(typeid(Object)));
        if constexpr (KAssetLoad<T>::FromTemplate && !std::is_same_v<T, Node>) {
            const TypeInfo* wanted = TypeRegistry::Find<T>();
            if (!loaded->RootHasComponent(wanted, true))
                throw std::invalid_argument("the root of the template \"" + _assetName + "\" has no " +
                                            TypeRegistry::ReadableName(typeid(T)));
        }
        return loaded;
    }

    template <class T>
    static Task<typename KAssetLoad<T>::Result> LoadLater(std::shared_ptr<KAsset> keep, KAsset* self) {
        typename KAssetLoad<T>::Result result;
        if (self->_assetType == eAssetType::EngineResources) {
            auto loaded = co_await Resources::LoadAsync<typename KAssetLoad<T>::Object>(self->_assetName);
            self->_implAsset = loaded;
            result = self->Convert<T>(loaded);
        }
        if constexpr (KAssetLoad<T>::HoldsNode)
            KEventHandler::ExecuteEvent(KEvents::OnNodeAssetLoaded, result);
        co_return result;
    }

    eAssetType _assetType;
    std::string _assetName;
    std::shared_ptr<Asset> _implAsset;
};

} // namespace Kavro
