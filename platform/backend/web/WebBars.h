// The bars around the letterboxed 16:9 screen on a canvas of another shape (a 4:3 tablet's top
// and bottom, a long phone's sides): instead of black, each bar carries on the screen's own edge,
// its outermost row or column of pixels stretched out to the canvas's border, so the background
// reaches the edges while the play area keeps its place and size. Runs after a frame is drawn
// and before it is shown; nothing is drawn into the bars otherwise.
//
// Reading pixels back makes the browser wait for the frame's drawing to finish (on a software
// GL that is the whole frame's work), so the edges are read at most once a second and when the
// canvas changes size; the frames between show the edges last read. A canvas that keeps its
// pixels keeps the bars too: they are drawn again only when the frame was drawn whole or the
// edges changed.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace Kavro {

class WebBars {
public:
    explicit WebBars(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~WebBars();
    WebBars(const WebBars&) = delete;
    WebBars& operator=(const WebBars&) = delete;

    // Fills the bars of the frame just drawn (nothing when the canvas is 16:9); `now` in seconds.
    // After a frame drawn whole (`wholeFrame`) they are drawn again; after one that drew only its
    // changes into a canvas that keeps its pixels, only when the edges read anew differ.
    void Fill(double now, bool wholeFrame = true);
    static constexpr double RereadSeconds = 1.0;

private:
    bool EdgeTexture(int width, int height);

    SDL_Renderer* renderer_;
    SDL_Texture* edges_ = nullptr;
    int edgesWidth_ = 0, edgesHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
    double readAt_ = -1;
    std::vector<std::uint32_t> pixels_;
    // The edges as last drawn into the bars.
    std::vector<std::uint32_t> drawn_;
    bool failed_ = false;
};

} // namespace Kavro
