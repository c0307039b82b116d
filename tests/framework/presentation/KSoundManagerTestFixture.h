// A sound manager on a headless engine with a recording audio device, over a temporary resource
// root holding small WAV files: music, ambient sounds and effects where the manager looks for
// them, and effects for the asset-manager path at the top of the root. Frames last 0.25 s.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEngineBase.h"
#include "framework/presentation/KSoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro {

class KSoundManagerTestFixture : public ::testing::Test {
protected:
    using Kind = RecordingAudioDevice::EventKind;
    using Event = RecordingAudioDevice::Event;
    // The manager's channels in the order it adds them.
    enum Channel { Music = 0, Ambient1, Ambient2, Ambient3, Outgoing, Effect };

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("ksound-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(root);
        WriteWav("Sound/BGM/MainBGM", 2);
        WriteWav("Sound/BGM/BattleBGM", 2);
        WriteWav("Sound/BGM/18. InGame", 4);
        WriteWav("Sound/BGM/18. Lobby", 4);
        WriteWav("Sound/Env/Rain", 1);
        WriteWav("Sound/Env/Wind", 3);
        WriteWav("Sound/Env/Birds", 1);
        WriteWav("Sound/Etc/ButtonClick3", 1);
        WriteWav("Sound/Etc/DestroyBlock", 1);
        WriteWav("Sound/Etc/18. CorrectAnswer", 1);
        // Where loads through the asset manager look ("./" + name).
        WriteWav("ButtonClick3", 1);
        Resources::SetRoots({root});

        auto recording = std::make_unique<RecordingAudioDevice>();
        device = recording.get();
        engine.AddSystem(std::make_unique<AudioSystem>(std::move(recording)));
        backend.Step(); // the clock starts
        KEngineBase::Sound = soundSwitch;
        manager = CreateManager("SoundManager");
        channels = manager->GetNode().GetComponents<AudioSource>();
    }

    void TearDown() override {
        KEngineBase::Sound = true;
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
        std::filesystem::remove_all(root);
    }

    void WriteWav(const std::string& path, double seconds) {
        std::filesystem::path file = root / (path + ".wav");
        std::filesystem::create_directories(file.parent_path());
        std::vector<std::uint8_t> bytes = TestSounds::SineWav(seconds, 8000);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    KSoundManager* CreateManager(const std::string& name) {
        return engine.CreateNode(name)->AddComponent<KSoundManager>();
    }

    std::vector<Event> Plays() const { return device->EventsOf(Kind::Play); }
    AudioSource& Ch(Channel c) const { return *channels.at(c); }
    // Steps until `done`; files are read on a worker thread and the loads complete on the frame
    // after the read, so each frame first waits for the reads asked for so far.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 20) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Resources::WaitForPendingReads();
            backend.Step();
        }
        return done();
    }
    template <class T>
    bool Await(const Task<T>& task) {
        return StepUntil([&] { return task.IsCompleted(); });
    }

    bool soundSwitch = true;
    std::filesystem::path root;
    Engine engine;
    HeadlessBackend backend{engine, 0.25f};
    RecordingAudioDevice* device = nullptr;
    KSoundManager* manager = nullptr;
    std::vector<AudioSource*> channels;
};

} // namespace Kavro
