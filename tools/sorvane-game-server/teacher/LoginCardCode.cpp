/*
 * Encodes text as a QR code and draws its dark modules as unit squares in one SVG path.
 */
#include "tools/sorvane-game-server/teacher/LoginCardCode.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace SorvaneServer {

std::string LoginCardCodeSvg(std::string_view text) {
    const std::string input(text);
    // Version 0 lets the library pick the smallest size that fits at error correction level M.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) return {};
    // Four light modules on each side: a code 21 wide gets a view box 29 wide.
    constexpr int kQuiet = 4;
    const int width = code->width;
    const int size = width + 2 * kQuiet;
    std::string path;
    // Bit 0 marks a dark module; the one at 0, 0 becomes "M4 4h1v1h-1z".
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1)
                path += "M" + std::to_string(x + kQuiet) + " " + std::to_string(y + kQuiet) + "h1v1h-1z";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(size) + " " +
           std::to_string(size) + "\" shape-rendering=\"crispEdges\" role=\"img\" aria-label=\"QR\">" +
           "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path +
           "\"/></svg>";
}

} // namespace SorvaneServer
