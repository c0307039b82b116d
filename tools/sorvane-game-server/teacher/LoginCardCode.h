// The QR code on a pupil's login card (libqrencode), as an SVG image the card page holds inline,
// so printing needs no image requests and no script.
#pragma once

#include <string>
#include <string_view>

namespace SorvaneServer {

// An <svg> element drawing the code of `text` with its quiet zone; empty when the text cannot
// be encoded (too long for a QR code).
std::string LoginCardCodeSvg(std::string_view text);

} // namespace SorvaneServer
