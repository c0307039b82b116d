// Sound effects: played directly from "Sound/Etc/", and through the asset manager with the
// name marked while it loads and after a failed load.
#include "framework/presentation/KSoundManager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/presentation/KSoundManagerTestFixture.h"

namespace Kavro {
namespace {

using KSoundManagerEffectsTest = KSoundManagerTestFixture;

// Effects are one-shots, so a new one gets its own voice and does not cut off the one before it.
// The clip lasts 1 s and the calls are one frame of 0.25 s apart, so both voices must still be
// active when they are checked.
TEST_F(KSoundManagerEffectsTest, TheSameEffectTwiceInQuickSuccessionIsHeardTwiceOverlapping) {
    EXPECT_TRUE(manager->PlayEffectSync("DestroyBlock", 0.8f, 0));
    backend.Step();
    EXPECT_TRUE(manager->PlayEffectSync("DestroyBlock", 0.8f, 0));

    std::vector<Event> plays = Plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(plays[0].voice, plays[1].voice);
    for (const Event& p : plays) {
        EXPECT_EQ(p.clipPath, "Sound/Etc/DestroyBlock");
        EXPECT_TRUE(p.oneShot);
        EXPECT_FLOAT_EQ(p.volume, 0.8f);
        EXPECT_TRUE(device->IsActive(p.voice));
    }
    // No stop event at all shows that the second play did not restart the channel.
    EXPECT_TRUE(device->EventsOf(Kind::Stop).empty());
    EXPECT_EQ(manager->EffectSounds().count("DestroyBlock"), 1u);
}

TEST_F(KSoundManagerEffectsTest,
       AnEffectPlaysAtTheMasterVolumeTimesItsScaleAndANegativeLoopCountSetsTheLoopFlag) {
    struct Case {
        float master, scale;
        int loops;
        float heard;
        bool loopFlag;
    };
    // The heard volume is master times scale, for example 0.5 * 0.9 = 0.45. The last case asks for
    // 3 loops: only a negative count sets the flag, so a positive one leaves it false.
    const std::vector<Case> cases{
        {1.0f, 0.9f, 0, 0.9f, false},
        {0.5f, 0.9f, 0, 0.45f, false},
        {0.5f, 1.0f, -1, 0.5f, true},
        {1.0f, 0.25f, 3, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("master " + std::to_string(c.master) + ", scale " + std::to_string(c.scale));
        device->ClearEvents();
        manager->Set_volume(c.master);
        ASSERT_TRUE(manager->PlayEffectSync("18. CorrectAnswer", c.scale, c.loops));
        // One call gives one play event, whatever the loop count.
        ASSERT_EQ(Plays().size(), 1u);
        EXPECT_FLOAT_EQ(Plays()[0].volume, c.heard);
        EXPECT_FALSE(Plays()[0].loop); // a one-shot never loops
        // The product is stored in the channel's own volume, so each effect call changes the level
        // left on the channel.
        EXPECT_FLOAT_EQ(Ch(Effect).volume, c.heard);
        EXPECT_EQ(Ch(Effect).loop, c.loopFlag);
    }
}

// On the direct path a failed lookup leaves no entry in the effect map. That differs from a failed
// load through the asset manager, which leaves a null entry that blocks later requests.
TEST_F(KSoundManagerEffectsTest, AMissingEffectPlaysNothingAndIsNotRemembered) {
    EXPECT_FALSE(manager->PlayEffectSync("Bomb", 1, 0));
    EXPECT_FALSE(manager->getEffectSound("Bomb"));
    EXPECT_EQ(manager->EffectSounds().count("Bomb"), 0u);
    EXPECT_TRUE(Plays().empty());

    // It is looked for again next time.
    WriteWav("Sound/Etc/Bomb", 1);
    // The file was written after the first failure, so success here proves that the earlier miss
    // was not cached.
    EXPECT_TRUE(manager->PlayEffectSync("Bomb", 1, 0));
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].clipPath, "Sound/Etc/Bomb");
}

// While a load is pending, the map holds the name with a null clip. That entry is the mark: a
// request that finds it returns null at once, starting neither a second load nor a sound. When the
// load completes, the clip replaces the null and the first request plays it.
TEST_F(KSoundManagerEffectsTest, ALoadThroughTheAssetManagerGivesASecondRequestNoSoundUntilItCompletes) {
    Task<KSoundManager::ClipPtr> first = manager->PlayEffectAsync("ButtonClick3", 1, 0);
    ASSERT_FALSE(first.IsCompleted());
    ASSERT_EQ(manager->EffectSounds().count("ButtonClick3"), 1u);
    EXPECT_FALSE(manager->EffectSounds().at("ButtonClick3"));

    Task<KSoundManager::ClipPtr> second = manager->PlayEffectAsync("ButtonClick3", 1, 0);
    // The refused request is completed on return, so its result can be read without stepping the
    // engine.
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_FALSE(second.Result());
    EXPECT_FALSE(manager->PlayEffectSync("ButtonClick3", 1, 0)); // the direct path sees the mark too
    EXPECT_TRUE(Plays().empty());

    // Await steps the engine frame by frame, which the pending load needs in order to finish;
    // without frames the task would stay incomplete.
    ASSERT_TRUE(Await(first));
    ASSERT_TRUE(first.Result());
    ASSERT_EQ(Plays().size(), 1u);
    // Loaded from "./ButtonClick3", not from the folder of the direct path.
    EXPECT_EQ(Plays()[0].clipPath, "ButtonClick3");
    EXPECT_TRUE(Plays()[0].oneShot);
    // The mark has been replaced by the very clip that the first request returned.
    EXPECT_EQ(manager->EffectSounds().at("ButtonClick3"), first.Result());

    // Cached now: it plays within the call, for both paths.
    Task<KSoundManager::ClipPtr> third = manager->PlayEffectAsync("ButtonClick3", 0.5f, 0);
    ASSERT_TRUE(third.IsCompleted());
    EXPECT_EQ(third.Result(), first.Result());
    EXPECT_EQ(manager->PlayEffectSync("ButtonClick3", 1, 0), first.Result());
    // Three plays in total: the first request after its load, then the cached clip once through
    // each path. The refused requests are not made up for later.
    ASSERT_EQ(Plays().size(), 3u);
    EXPECT_FLOAT_EQ(Plays()[1].volume, 0.5f);
    // No frame has passed since the first play, so its voice must still be sounding beside the
    // later ones.
    EXPECT_TRUE(device->IsActive(Plays()[0].voice));
    EXPECT_TRUE(device->IsActive(Plays()[2].voice));
}

// The null entry stays in the map after the load fails. Since both paths share the map, the direct
// path then returns null too, even though its own folder holds the file.
TEST_F(KSoundManagerEffectsTest, AFailedLoadThroughTheAssetManagerMarksTheNameMissingForBothPaths) {
    // "DestroyBlock" is among the direct effects but not where the asset manager looks.
    Task<KSoundManager::ClipPtr> failed = manager->PlayEffectAsync("DestroyBlock", 1, 0);
    ASSERT_TRUE(Await(failed));
    EXPECT_FALSE(failed.Result());
    ASSERT_EQ(manager->EffectSounds().count("DestroyBlock"), 1u);
    EXPECT_FALSE(manager->EffectSounds().at("DestroyBlock"));

    EXPECT_FALSE(manager->PlayEffectSync("DestroyBlock", 1, 0));
    Task<KSoundManager::ClipPtr> again = manager->PlayEffectAsync("DestroyBlock", 1, 0);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_FALSE(again.Result());
    // A few frames give a wrongly started second load the chance to finish and play before the
    // check.
    backend.StepFrames(4);
    EXPECT_TRUE(Plays().empty());
}

// Placing an effect moves the manager's own transform and sets the distances of the effect
// channel. The manager has one transform and one effect channel, so a placement is shared state
// that remains until something changes it; each case therefore resets it first.
TEST_F(KSoundManagerEffectsTest, PositionedEffectsPlaceTheEffectChannelOnlyWithAPositiveMaximumDistance) {
    struct Case {
        std::string what;
        std::function<void()> play;
        bool moved;
        Vector3 position;
        float minDistance, maxDistance;
    };
    const Vector3 there{3, 4, 0};
    // The two short forms take 0 and 10 as their distances. The last case passes a minimum of 1
    // and a maximum of 0, and a maximum that is not positive leaves position and distances alone.
    const std::vector<Case> cases{
        {"explicit distances", [&] { manager->PlayEffectAsync("ButtonClick3", there, 2, 20, 1, 0); }, true,
         there, 2, 20},
        {"position only",
         [&] {
             manager->PlayEffect("ButtonClick3", Vector3{5, 0, 0});
         },
         true,
         {5, 0, 0},
         0,
         10},
        {"position and scale",
         [&] {
             manager->PlayEffect("ButtonClick3", Vector3{0, 6, 0}, 0.5f);
         },
         true,
         {0, 6, 0},
         0,
         10},
        {"no maximum distance",
         [&] {
             manager->PlayEffect("ButtonClick3", Vector3{9, 9, 9}, 1, 0, 1, 0);
         },
         false,
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transform& placement = manager->GetTransform();
        placement.SetPosition({});
        // The values 1 and 500 differ from what the placing cases set, so the checks can tell an
        // untouched channel from a placed one.
        Ch(Effect).minDistance = 1;
        Ch(Effect).maxDistance = 500;
        // Plays add up over the cases, so each case waits for the count to grow past this value.
        // The first case has to load the clip; the later ones find it cached and play within the
        // call.
        const std::size_t before = Plays().size();
        c.play();
        ASSERT_TRUE(StepUntil([&] { return Plays().size() > before; }));
        EXPECT_EQ(placement.Position().x, c.moved ? c.position.x : 0);
        EXPECT_EQ(placement.Position().y, c.moved ? c.position.y : 0);
        EXPECT_EQ(placement.Position().z, c.moved ? c.position.z : 0);
        EXPECT_FLOAT_EQ(Ch(Effect).minDistance, c.moved ? c.minDistance : 1);
        EXPECT_FLOAT_EQ(Ch(Effect).maxDistance, c.moved ? c.maxDistance : 500);
    }
}

// The load outlives the manager that asked for it. The task must still complete, with a null clip,
// or whoever awaits it would wait forever.
TEST_F(KSoundManagerEffectsTest, AManagerDestroyedWhileAnEffectLoadsPlaysNothing) {
    Task<KSoundManager::ClipPtr> pending = manager->PlayEffectAsync("ButtonClick3", 1, 0);
    ASSERT_FALSE(pending.IsCompleted());
    engine.DestroyImmediate(&manager->GetNode());
    // The manager and its audio sources went with the node, so the fixture's raw pointers are
    // cleared to keep anything from following them. The device belongs to the audio system and can
    // still be asked for its events.
    manager = nullptr;
    channels.clear();
    ASSERT_TRUE(Await(pending));
    EXPECT_FALSE(pending.Result());
    EXPECT_TRUE(Plays().empty());
}

TEST_F(KSoundManagerEffectsTest, StopEffectEndsEveryOneShotOnTheChannel) {
    manager->PlayEffectSync("DestroyBlock", 1, 0);
    // Two different effects overlap on the one effect channel, so a stop that ended just the
    // latest voice would leave two active voices below instead of one.
    manager->PlayEffectSync("18. CorrectAnswer", 1, 0);
    manager->PlayBGM("18. InGame", true, false);
    manager->StopEffect();
    EXPECT_FALSE(Ch(Effect).isPlaying());
    EXPECT_EQ(device->ActiveVoices().size(), 1u); // the music goes on
    EXPECT_TRUE(Ch(Music).isPlaying());
}

} // namespace
} // namespace Kavro
