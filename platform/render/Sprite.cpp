/*
 * Creates a sprite that covers its whole texture; without a texture the rectangle stays empty and
 * its size is zero.
 */
#include "platform/render/Sprite.h"

namespace Kavro {

Sprite::Sprite(std::shared_ptr<const Texture> texture, float pixelsPerUnit) : texture_(std::move(texture)) {
    SetPixelsPerUnit(pixelsPerUnit);
    if (texture_)
        rect_ = {0, 0, static_cast<float>(texture_->Width()), static_cast<float>(texture_->Height())};
}

} // namespace Kavro
