/*
 * Makes nodes from the template an earlier load left in the handle, and registers the asset kinds
 * by name. Instantiate returns null for a handle that is not loaded or of an unsuitable kind, and
 * throws when the object or the engine is wrong. InstantiateAsync runs it on the spot and turns
 * its exceptions into a log line and a null node.
 */
#include "framework/presentation/KAsset.h"

#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(eAssetType, "Kavro.eAssetType")
    .EnumMember("AddressableAsset", eAssetType::AddressableAsset)
    .EnumMember("EngineResources", eAssetType::EngineResources)
    .EnumMember("AssetPack", eAssetType::AssetPack)
    .EnumMember("KBinary", eAssetType::KBinary)
    .EnumMember("RawBinary", eAssetType::RawBinary)
    .EnumMember("Text", eAssetType::Text)
    .EnumMember("Json", eAssetType::Json)
    .EnumMember("Xml", eAssetType::Xml)
    .EnumMember("Max", eAssetType::Max);

KAsset::KAsset(eAssetType asset_type, std::string asset_name)
    : _assetType(asset_type), _assetName(std::move(asset_name)) {}

Node* KAsset::Instantiate(Vector3 pos, Quaternion rot, Node* parent) {
    if (!IsLoaded()) return nullptr;
    if (_assetType != eAssetType::EngineResources && _assetType != eAssetType::KBinary) return nullptr;
    // The handle holds whatever type was last loaded: after loading a texture this cast gives null
    // and the call throws.
    auto tmpl = std::dynamic_pointer_cast<NodeTemplate>(_implAsset);
    if (!tmpl)
        throw std::logic_error("the asset is a " + TypeRegistry::ReadableName(typeid(*_implAsset)) +
                               ", not a node template");
    // A parent decides the engine, so the new node joins its parent's engine; the current one
    // serves only top-level nodes.
    Engine* engine = parent ? &parent->GetEngine() : Engine::Current();
    if (!engine) throw std::logic_error("no engine is running");
    Node* node = tmpl->Instantiate(*engine, parent, pos, rot);
    if (node && _assetType == eAssetType::KBinary) node->SetActive(true);
    return node;
}

Task<Node*> KAsset::InstantiateAsync(Vector3 pos, Quaternion rot, Node* parent) {
    TaskSource<Node*> source;
    Node* node = nullptr;
    if (_assetType == eAssetType::EngineResources || _assetType == eAssetType::KBinary) {
        try {
            node = Instantiate(pos, rot, parent);
        } catch (const std::exception& e) {
            KLogger::WriteError("[KAsset][{0}]{1}", _assetName, e.what());
            node = nullptr;
        }
    }
    source.SetResult(node);
    return source.GetTask();
}

Task<> KAsset::DownloadAllAssets(const std::vector<std::string>&) {
    TaskSource<> source;
    // Without an engine there is no main-thread queue to post to, so the task completes here.
    if (Engine* engine = Engine::Current())
        engine->MainThread().Post([source]() mutable { source.SetResult(); });
    else
        source.SetResult();
    return source.GetTask();
}

} // namespace Kavro
