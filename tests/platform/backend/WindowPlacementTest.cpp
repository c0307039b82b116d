// Where the desktop window opens: fitted to the usable screen (the largest 16:9, centred; full
// screen below 1280 x 720), where it was last while that still lies on a screen, and the file
// that keeps the last place (a broken one is a first start).
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/WindowPlacement.h"

using namespace Kavro;

// Tables of screens and windows go through `Fit` and `Choose`, which work on plain rectangles, so
// no window is opened. `Fit` computes a fresh placement for one usable area; `Choose` keeps, moves
// or discards a remembered one and falls back to the fitted size. `Write` and `Read` carry a
// placement from one start to the next, and a failed read gives the empty optional that `Choose`
// takes as a first start.
TEST(WindowPlacementTest, FitsTheLargest16By9InsideTheUsableScreenOrGoesFullScreen) {
    struct Case {
        const char* what;
        // `frame` holds margins rather than a place: left, top, right, bottom. With {2, 30, 2, 2}
        // on 1920 x 1080, 1916 x 1048 remains; 1048 * 16 / 9 gives a width of 1863, and x is 2 +
        // (1916 - 1863) / 2 = 28.
        ScreenRect usable, frame;
        WindowPlacement expected;
    };
    // Fractions are dropped: a height of 1408 gives 2503.1, so 2503, and the spare 57 pixels put x
    // at 28. Full screen starts below the limit, not at it, and one short side is enough, as 1366
    // x 700 shows. The fitted rectangle is filled in even then.
    const Case cases[] = {
        {"a 2560 x 1440 screen", {0, 0, 2560, 1440}, {}, {{0, 0, 2560, 1440}, false}},
        {"a panel at the top", {0, 32, 2560, 1408}, {}, {{28, 32, 2503, 1408}, false}},
        {"decorations", {0, 0, 1920, 1080}, {2, 30, 2, 2}, {{28, 30, 1863, 1048}, false}},
        {"a wide screen", {0, 0, 3440, 1440}, {}, {{440, 0, 2560, 1440}, false}},
        {"a tall screen", {0, 0, 1440, 2560}, {}, {{0, 875, 1440, 810}, false}},
        {"a second screen", {1920, 0, 1600, 900}, {}, {{1920, 0, 1600, 900}, false}},
        {"exactly 1280 x 720", {0, 0, 1280, 720}, {}, {{0, 0, 1280, 720}, false}},
        {"1024 x 768 is full screen", {0, 0, 1024, 768}, {}, {{0, 96, 1024, 576}, true}},
        {"1366 x 700 usable is full screen", {0, 0, 1366, 700}, {}, {{61, 0, 1244, 700}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement p = WindowPlacement::Fit(c.usable, c.frame);
        EXPECT_EQ(p.rect, c.expected.rect);
        EXPECT_EQ(p.fullscreen, c.expected.fullscreen);
    }
}

TEST(WindowPlacementTest, RestoresTheLastPlaceWhileItLiesOnAScreen) {
    // Entry i of the usable list belongs to screen i; here 40 pixels at the bottom of each are
    // taken.
    const std::vector<ScreenRect> one{{0, 0, 1920, 1080}}, oneUsable{{0, 0, 1920, 1040}};
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    const std::vector<ScreenRect> twoUsable{{0, 0, 1920, 1040}, {1920, 0, 2560, 1400}};
    struct Case {
        const char* what;
        std::optional<WindowPlacement> remembered;
        std::vector<ScreenRect> screens, usable;
        WindowPlacement expected;
    };
    // A window partly on a screen is pushed inside it at its own size: 800 wide on a 1920 screen
    // ends up at x = 1920 - 800 = 1120. One that is too large, too small or wholly off the screens
    // is replaced by the fit: 1040 * 16 / 9 gives 1848, centred at x = 36.
    const Case cases[] = {
        {"a first start", std::nullopt, one, oneUsable, {{36, 0, 1848, 1040}, false}},
        {"the last place",
         WindowPlacement{{100, 50, 1000, 600}, false},
         one,
         oneUsable,
         {{100, 50, 1000, 600}, false}},
        {"full screen last time",
         WindowPlacement{{100, 50, 1000, 600}, true},
         one,
         oneUsable,
         {{100, 50, 1000, 600}, true}},
        {"on the second screen",
         WindowPlacement{{2000, 100, 2000, 1125}, false},
         two,
         twoUsable,
         {{2000, 100, 2000, 1125}, false}},
        {"the second screen is gone: moved into the first",
         WindowPlacement{{1800, 100, 800, 450}, false},
         one,
         oneUsable,
         {{1120, 100, 800, 450}, false}},
        {"too large for the screen now: fitted",
         WindowPlacement{{0, 0, 2560, 1440}, false},
         one,
         oneUsable,
         {{36, 0, 1848, 1040}, false}},
        {"far off every screen: fitted",
         WindowPlacement{{9000, 9000, 800, 450}, false},
         one,
         oneUsable,
         {{36, 0, 1848, 1040}, false}},
        {"dragged down to nothing: fitted",
         WindowPlacement{{10, 10, 40, 20}, false},
         one,
         oneUsable,
         {{36, 0, 1848, 1040}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement p = WindowPlacement::Choose(c.remembered, c.screens, c.usable);
        EXPECT_EQ(p.rect, c.expected.rect);
        EXPECT_EQ(p.fullscreen, c.expected.fullscreen);
    }
}

TEST(WindowPlacementTest, TheFileKeepsThePlaceAndABrokenOneIsAFirstStart) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorvane-window-placement-test";
    // The folder name is fixed, so leftovers of an interrupted run have to go, or the first read
    // would find a file.
    std::filesystem::remove_all(folder);
    std::string file = (folder / "Sorvane" / "window.json").string();
    EXPECT_FALSE(WindowPlacement::Read(file));

    // A negative x is valid, as a screen can lie left of the main one. Full screen is set so that
    // the flag has to survive as well.
    WindowPlacement kept{{-1200, 40, 1600, 900}, true};
    // Neither folder in the path exists yet, so writing has to create them.
    ASSERT_TRUE(kept.Write(file));
    EXPECT_EQ(WindowPlacement::Read(file), kept);

    // Besides damaged JSON these are a list instead of an object, a width that is text, a width no
    // `int` can hold, and a missing `fullscreen`. One bad or absent field rejects the whole file.
    for (const char* broken :
         {"", "{", "[1,2]", R"({"x":1,"y":2,"width":"wide","height":4,"fullscreen":false})",
          R"({"x":1,"y":2,"width":1e30,"height":4,"fullscreen":false})",
          R"({"x":1,"y":2,"width":3,"height":4})"}) {
        SCOPED_TRACE(broken);
        std::ofstream(file, std::ios::trunc) << broken;
        EXPECT_FALSE(WindowPlacement::Read(file));
    }
    std::filesystem::remove_all(folder);
}
