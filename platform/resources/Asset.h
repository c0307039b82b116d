// Base of every loaded resource (textures, sprites, audio clips, fonts, node templates, texts).
#pragma once

#include <string>

namespace Kavro {

class Asset {
public:
    virtual ~Asset() = default;
    // The resource path it was loaded from, without extension ("Sprites/Fruit/Blue"); empty
    // for assets made in code.
    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

} // namespace Kavro
