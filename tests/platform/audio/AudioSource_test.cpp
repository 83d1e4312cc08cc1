/*
 * Plays clips without real sound and checks state, position and the calls that reach the output.
 * The fixture installs an audio system whose silent backend lets tests look at its voices; two
 * tests swap in a backend that writes its calls down as text. Playback moves when a test steps the
 * engine, 60 frames to the second, so ends can be checked to the exact frame. A playing source
 * holds a backend voice and gives it up when it ends, is stopped, disabled or destroyed.
 */
#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/io/Fields.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Writes down what the sources ask of the output, one line per call.
class ScriptBackend : public AudioBackend {
public:
    const char* Name() const override { return "script"; }
    AudioVoice StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                          const VoiceSettings& s) override {
        // std::to_string writes six decimals, so 0.5 reads "0.500000"; the expected lines below
        // depend on that. Pitch is not part of a start line.
        lines.push_back("start " + clip->Name() + " at " + std::to_string(position) + " vol " +
                        std::to_string(s.volume) + (s.loop ? " loop" : ""));
        // Numbers start at 1, since 0 is the value of a source without a voice.
        return ++next;
    }
    void UpdateVoice(AudioVoice v, const VoiceSettings& s) override {
        lines.push_back("update " + std::to_string(v) + " vol " + std::to_string(s.volume) + " pitch " +
                        std::to_string(s.pitch) + (s.loop ? " loop" : ""));
    }
    void SeekVoice(AudioVoice v, double position) override {
        lines.push_back("seek " + std::to_string(v) + " " + std::to_string(position));
    }
    void PauseVoice(AudioVoice v, bool paused) override {
        lines.push_back((paused ? "pause " : "resume ") + std::to_string(v));
    }
    void StopVoice(AudioVoice v) override { lines.push_back("stop " + std::to_string(v)); }
    void SetMaster(float volume, bool paused) override {
        lines.push_back("master " + std::to_string(volume) + (paused ? " paused" : ""));
    }
    // Not cleared between calls, so a comparison covers everything since the backend was
    // installed, beginning with the master line.
    std::vector<std::string> lines;
    AudioVoice next = 0;
};

class AudioSourceTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Needs the engine that the base SetUp provides, so it can't move above that call.
        audio_ = AudioSystem::Install(engine());
        go_ = GameObject::Create("speaker");
        source_ = go_->AddComponent<AudioSource>();
        second_ = AudioClip::Silence("one-second", 1.0);
        source_->SetClip(second_);
    }
    // The cast holds only while the silent backend is installed; a test that swaps the backend
    // must not call this afterwards.
    SilentAudioBackend& silent() { return static_cast<SilentAudioBackend&>(audio_->backend()); }

    std::shared_ptr<AudioSystem> audio_;
    std::shared_ptr<GameObject> go_;
    std::shared_ptr<AudioSource> source_;
    std::shared_ptr<AudioClip> second_;
};

TEST_F(AudioSourceTest, OneSecondClipPlaysExactlySixtyFrames) {
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_EQ(silent().Voices().size(), 1u);
    // One frame short of the end the position is 59/60. The next frame ends playback, rewinds to 0
    // and frees the voice.
    Frames(59);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 59.0 / 60.0, 1e-5);
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.f);
    EXPECT_TRUE(silent().Voices().empty());
    EXPECT_EQ(audio_->ActiveSourceCount(), 0u);
}

TEST_F(AudioSourceTest, FramesToTheEndFollowPitchNotTimeScale) {
    // The frame count is 60 divided by pitch: 120 at half speed, 20 at pitch 3. The time scale has
    // no part in it, so even at scale 0 the clip runs to its end.
    struct Case {
        float pitch;
        float timeScale;
        int frames;
    } cases[] = {{1, 1, 60}, {1, 0, 60}, {1, 0.25f, 60}, {1, 4, 60}, {2, 1, 30}, {0.5f, 1, 120}, {3, 0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " scale " << c.timeScale);
        ASSERT_TRUE(Time::SetTimeScale(c.timeScale));
        source_->SetPitch(c.pitch);
        // The same source serves each case because the previous one ended by itself and left the
        // position at 0.
        source_->Play();
        Frames(c.frames - 1);
        EXPECT_TRUE(source_->isPlaying());
        Frames(1);
        EXPECT_FALSE(source_->isPlaying());
    }
}

TEST_F(AudioSourceTest, LoopingWrapsAndKeepsPlaying) {
    source_->SetLoop(true);
    source_->Play();
    Frames(60);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.0, 1e-5);
    // 90 frames are 1.5 s, so the position passes the end once and stops at 0.5.
    Frames(90);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.5, 1e-5);
    // A long frame wraps as many times as it covers.
    engine().Step(2.25);
    EXPECT_NEAR(source_->time(), 0.75, 1e-5);
    EXPECT_EQ(silent().Voices().size(), 1u);  // the backend loops its own voice; no restarts
}

TEST_F(AudioSourceTest, PauseKeepsThePositionAndUnPauseGoesOn) {
    source_->Play();
    Frames(30);
    source_->Pause();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(source_->isPaused());
    // Frames spent paused don't count: the position stays at 0.5, and after UnPause 15 frames
    // bring it to 0.75.
    Frames(45);
    EXPECT_NEAR(source_->time(), 0.5, 1e-5);
    source_->UnPause();
    EXPECT_TRUE(source_->isPlaying());
    Frames(15);
    EXPECT_NEAR(source_->time(), 0.75, 1e-5);
    // Play on a paused source resumes too, rather than starting over.
    source_->Pause();
    source_->Play();
    // Resuming at 0.75 leaves 15 frames. Starting over would have left 60, and the source would
    // still be playing after these.
    Frames(14);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, StopResetsAndPlayStartsOver) {
    source_->Play();
    Frames(20);
    source_->Stop();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.f);
    Frames(5);
    EXPECT_EQ(source_->time(), 0.f);
    source_->Play();
    Frames(59);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
    // UnPause of a stopped source does nothing.
    source_->UnPause();
    EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, PlayWhilePlayingRestartsFromTheStart) {
    source_->Play();
    Frames(40);
    source_->Play();
    EXPECT_EQ(source_->time(), 0.f);
    // Had the second Play been ignored, only 20 frames would remain; still playing after 59 more
    // shows the restart.
    Frames(59);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, PositionSetWhileStoppedIsWhereThePlayStarts) {
    source_->SetTime(0.5);
    EXPECT_FLOAT_EQ(source_->time(), 0.5f);
    // Half a second at the clip's rate of 22050 Hz.
    EXPECT_EQ(source_->timeSamples(), 11025);
    source_->Play();
    Frames(29);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
    // Out of range positions: clamped to the clip, nonsense refused.
    source_->SetTime(5);
    EXPECT_FLOAT_EQ(source_->time(), 1.f);
    // Both calls are refused with one log line each and leave the earlier, clamped position of 1
    // in place. The call with 5 logs nothing, hence the count of 2.
    source_->SetTime(-1);
    source_->SetTime(std::nan(""));
    EXPECT_FLOAT_EQ(source_->time(), 1.f);
    EXPECT_EQ(log().Count("position"), 2);
}

TEST_F(AudioSourceTest, PitchZeroHoldsAndNegativePitchRunsBackwards) {
    source_->SetPitch(0);
    source_->Play();
    // At pitch 0 the source counts as playing for as long as it is left, here two seconds on a
    // one-second clip.
    Frames(120);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.f);
    source_->SetPitch(-1);
    // Running backwards from 0 wraps to the end of a looping clip, so 15 frames give 1 - 0.25 =
    // 0.75. With the loop off again, the start acts as the end, and 45 frames reach it.
    source_->SetLoop(true);
    Frames(15);
    EXPECT_NEAR(source_->time(), 0.75, 1e-5);
    source_->SetLoop(false);
    Frames(44);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
    source_->SetPitch(10);
    // Pitch is clamped rather than refused; the lower limit of -3 shows up in the template test
    // further down.
    EXPECT_EQ(source_->pitch(), 3.f);
}

TEST_F(AudioSourceTest, VolumeAndMuteReachTheVoiceButNotTheTime) {
    source_->Play();
    AudioVoice v = source_->voice();
    ASSERT_NE(v, 0u);
    source_->SetVolume(1.5f);
    EXPECT_EQ(source_->volume(), 1.f);
    source_->SetVolume(0.25f);
    EXPECT_EQ(silent().Find(v)->settings.volume, 0.25f);
    source_->SetMute(true);
    // Mute sends volume 0 to the voice but keeps the source's own volume, so there is a value to
    // return to. The clip still ends after its 60 frames.
    EXPECT_EQ(silent().Find(v)->settings.volume, 0.f);
    EXPECT_EQ(source_->volume(), 0.25f);
    Frames(60);
    EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, DisabledSourcesDoNotPlayAndDisablingStops) {
    source_->SetEnabled(false);
    source_->Play();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Can not play a disabled audio source 'speaker'"));
    source_->SetEnabled(true);
    source_->Play();
    Frames(10);
    // Deactivating the object stops the source just as disabling the component does, and the voice
    // is released.
    go_->SetActive(false);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(silent().Voices().empty());
}

TEST_F(AudioSourceTest, ClipChangesAndMissingClips) {
    source_->Play();
    Frames(10);
    auto other = AudioClip::Silence("half", 0.5);
    // Changing the clip of a playing source stops and rewinds it; the new clip needs its own Play
    // and lasts 30 frames.
    source_->SetClip(other);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.f);
    source_->Play();
    Frames(30);
    EXPECT_FALSE(source_->isPlaying());

    source_->SetClip(nullptr);
    source_->Play();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "has no clip to play"));
    source_->SetClip(AudioClip::Silence("empty", 0));
    source_->Play();
    EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, DestroyingAPlayingSourceReleasesItsVoice) {
    source_->Play();
    // The fixture's pointer keeps the source itself in memory after its object is destroyed. The
    // frames that follow check that the system copes without it.
    GameObject::DestroyImmediate(go_);
    EXPECT_TRUE(silent().Voices().empty());
    EXPECT_EQ(audio_->ActiveSourceCount(), 0u);
    Frames(2);
    // The handle outlives its object: calls on it are harmless.
    source_->Play();
    source_->Stop();
}

TEST_F(AudioSourceTest, SourceOutlivingItsEngineIsHarmless) {
    source_->Play();
    Frames(3);
    // The engine goes first while the test still holds the source and the audio system, so later
    // calls have to cope with its absence.
    engine_.reset();
    EXPECT_FALSE(source_->isPlaying());
    source_->Play();
    source_->SetVolume(0.5f);
    source_->Stop();
}

TEST_F(AudioSourceTest, TheBackendHearsEveryChange) {
    auto script = std::make_shared<ScriptBackend>();
    // The engine already has an audio system, so this call gives that system the new backend;
    // audio_ stays valid, as the next line checks.
    AudioSystem::Install(engine(), script);
    ASSERT_EQ(&audio_->backend(), script.get());
    source_->SetVolume(0.5f);  // not playing: nothing to tell
    source_->SetLoop(true);
    source_->Play();
    // Plain progress sends nothing to the backend, so these 30 frames leave no line in the
    // expected list.
    Frames(30);
    source_->Pause();
    source_->Play();
    source_->SetPitch(2);
    source_->SetTime(0.25);
    source_->Play();  // restart
    source_->Stop();
    // Volume and loop were set before Play and so appear only as part of the start line. The last
    // Play seeks the existing voice back to 0 instead of stopping it and starting another.
    std::vector<std::string> expected = {
        "master 1.000000",
        "start one-second at 0.000000 vol 0.500000 loop",
        "pause 1",
        "resume 1",
        "update 1 vol 0.500000 pitch 2.000000 loop",
        "seek 1 0.250000",
        "seek 1 0.000000",
        "stop 1",
    };
    EXPECT_EQ(script->lines, expected);
}

TEST_F(AudioSourceTest, SwappingTheBackendMovesLiveVoicesAtTheirPlace) {
    source_->Play();
    Frames(30);
    auto paused = go_->AddComponent<AudioSource>();
    paused->SetClip(second_);
    paused->Play();
    // The first source is now at 45 frames, 0.75 s, and the second at 15 frames, 0.25 s.
    Frames(15);
    paused->Pause();
    auto script = std::make_shared<ScriptBackend>();
    audio_->SetBackend(script);
    // One master line, a start for each source, and a pause for the second.
    ASSERT_EQ(script->lines.size(), 4u);
    EXPECT_EQ(script->lines[0], "master 1.000000");
    // Order among live sources is not promised; both start where they were, the paused one paused.
    std::vector<std::string> rest(script->lines.begin() + 1, script->lines.end());
    std::sort(rest.begin(), rest.end());
    // "pause" sorts before "start", so it comes first. The number is read after the swap, when
    // voice() gives the new backend's voice.
    EXPECT_EQ(rest[0], "pause " + std::to_string(paused->voice()));
    EXPECT_NE(std::find(rest.begin(), rest.end(), "start one-second at 0.250000 vol 1.000000"), rest.end());
    EXPECT_NE(std::find(rest.begin(), rest.end(), "start one-second at 0.750000 vol 1.000000"), rest.end());
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySourceAndVolumeIsClamped) {
    auto listener = go_->AddComponent<AudioListener>();
    source_->Play();
    Frames(6);
    // The listener's pause is global and separate from a source's own: isPlaying stays true while
    // the position holds at the 0.1 s reached after 6 frames.
    AudioListener::SetPause(true);
    EXPECT_TRUE(silent().masterPaused());
    Frames(100);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.1, 1e-5);
    AudioListener::SetPause(false);
    AudioListener::SetVolume(2);
    EXPECT_EQ(AudioListener::volume(), 1.f);
    AudioListener::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(silent().masterVolume(), 0.3f);
    EXPECT_EQ(audio_->ListenerCount(), 1);
    auto other = GameObject::Create("second ears");
    other->AddComponent<AudioListener>();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "There are 2 audio listeners"));
    GameObject::DestroyImmediate(other);
    EXPECT_EQ(audio_->ListenerCount(), 1);
}

TEST_F(AudioSourceTest, TemplateFieldsAreSanitised) {
    auto go = GameObject::Create("from template");
    auto s = std::make_shared<AudioSource>();
    Json fields = {{"volume", 7.0}, {"pitch", -9.0}, {"loop", true}, {"playOnAwake", true}};
    std::string error;
    // Fields are read into a loose component that is attached afterwards, so values arrive before
    // it has an object. Out-of-range numbers are clamped as the setters would do, and are not
    // errors: volume 7 becomes 1 and pitch -9 becomes -3.
    ASSERT_TRUE(ReadFields(*s, fields, &error)) << error;
    go->AttachComponent(s);
    EXPECT_EQ(s->volume(), 1.f);
    EXPECT_EQ(s->pitch(), -3.f);
    EXPECT_TRUE(s->loop());
    // Play on awake starts once a clip is there and the component is enabled again.
    s->SetClip(second_);
    // There was no clip when the component was attached, so playOnAwake had nothing to start;
    // switching it off and on gives it another chance now that a clip is set.
    s->SetEnabled(false);
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying());
}

TEST(AudioSystemInstallTest, APlayingSourceInstallsTheSilentOutputItself) {
    Engine engine;
    auto go = GameObject::Create("speaker");
    auto s = go->AddComponent<AudioSource>();
    s->SetClip(AudioClip::Silence("c", 0.5));
    // This test has its own engine and no fixture, so no audio system exists until Play creates
    // one.
    ASSERT_EQ(AudioSystem::Find(), nullptr);
    s->Play();
    ASSERT_NE(AudioSystem::Find(), nullptr);
    EXPECT_STREQ(AudioSystem::Find()->backend().Name(), "silent");
    // 30 frames cover the clip's half second.
    engine.Run(30);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace platform
