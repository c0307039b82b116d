// Textures that make their pixels: made when first asked for, released and made again, while
// plain textures keep theirs whatever happens.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/Texture.h"

using namespace Kavro;

namespace {

TEST(TextureTest, PixelsFromASourceAreMadeWhenAskedForAndAgainAfterARelease) {
    // One counter serves both sources of this test, so the counts run on: 1 after the first read,
    // 2 after the release, and still 2 at the end because the source of given never runs.
    int made = 0;
    Texture lazy(2, 1, [&made] {
        ++made;
        return std::vector<std::uint8_t>{1, 2, 3, 4}; // one pixel short: the rest is transparent
    });
    EXPECT_TRUE(lazy.CanRemake());
    EXPECT_FALSE(lazy.HasPixels());
    EXPECT_EQ(made, 0) << "nothing is made before it is needed";
    // Two pixels of four bytes make 8 bytes; the source gives 4, so four zeros are added.
    EXPECT_EQ(lazy.Pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    lazy.Pixels();
    EXPECT_EQ(made, 1);
    const auto version = lazy.Version();
    lazy.ReleasePixels();
    EXPECT_FALSE(lazy.HasPixels());
    EXPECT_EQ(lazy.Pixels().size(), 8u);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(lazy.Version(), version) << "the same picture: nothing to upload again";

    Texture plain(1, 1, {9, 9, 9, 9});
    plain.ReleasePixels();
    EXPECT_TRUE(plain.HasPixels()) << "pixels nothing can make again are kept";
    EXPECT_EQ(plain.Pixels(), (std::vector<std::uint8_t>{9, 9, 9, 9}));

    Texture given(1, 1,
                  [&made] {
                      ++made;
                      return std::vector<std::uint8_t>{5, 5, 5, 5};
                  },
                  {7, 7, 7, 7});
    // Pixels handed in beside a source count as already made, so the first read gives 7, not 5.
    EXPECT_TRUE(given.HasPixels());
    EXPECT_EQ(given.Pixels()[0], 7);
    given.SetPixels(1, 1, {8, 8, 8, 8});
    given.ReleasePixels();
    EXPECT_FALSE(given.CanRemake()) << "set pixels are the source of truth from then on";
    EXPECT_EQ(given.Pixels()[0], 8);
    EXPECT_EQ(made, 2);
}

TEST(TextureTest, ThreadsAskingAtOnceGetOnePictureMadeOnce) {
    // Atomic because the source runs on whichever thread asks first, and that is not known
    // beforehand.
    std::atomic<int> made{0};
    Texture lazy(64, 64, [&made] {
        ++made;
        return std::vector<std::uint8_t>(64 * 64 * 4, 200);
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&lazy] { EXPECT_EQ(lazy.Pixels()[100], 200); });
    // Joining comes before the count is read, and before lazy and made, which the threads use by
    // reference, go out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made.load(), 1);
}

} // namespace
