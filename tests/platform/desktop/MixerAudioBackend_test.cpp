/*
 * Runs the mixer backend without a sound card: voices are started, updated, paused, sought and
 * stopped directly, and the last test drives the same backend through AudioSystem and an
 * AudioSource. The fixture opens one device with four channels and makes a tone for each test,
 * then lets the device go, since a second Open fails while one is in use. StartVoice returns a
 * handle for the later calls, or 0 when nothing was started.
 */
#include "platform/desktop/MixerAudioBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::AudioClip;
using platform::MixerAudioBackend;
using platform::VoiceSettings;

// SDL's dummy audio driver mixes into nothing at the real pace, so the mixer runs with no sound card.
class DesktopAudioTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // SDL takes its audio driver from the environment when audio is initialised, so this has
        // to come before Open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        MixerAudioBackend::Options o;
        // Few enough for a test to fill every channel with four voices.
        o.voices = 4;
        std::string error;
        mixer_ = MixerAudioBackend::Open(o, &error);
        ASSERT_TRUE(mixer_) << error;
        // A tone of two seconds, so nothing ends during a test.
        std::vector<std::int16_t> samples(22050 * 2);
        // A sawtooth: i % 50 runs from 0 to 49, so the samples climb from -10000 to 9600 in steps
        // of 400, well inside 16 bits.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
        clip_ = AudioClip::FromSamples("tone", 1, 22050, std::move(samples));
    }
    void TearDown() override {
        // Drops the fixture's own reference; another shared owner would keep the mixer open until
        // it lets go too.
        mixer_.reset();
        EngineFixture::TearDown();
    }
    std::shared_ptr<MixerAudioBackend> mixer_;
    std::shared_ptr<AudioClip> clip_;
};

TEST_F(DesktopAudioTest, VoicesFollowVolumePauseAndStop) {
    auto voice = mixer_->StartVoice(clip_, 0, VoiceSettings{0.5f, 1, false});
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(mixer_->IsSounding(voice));
    // Channel volumes run from 0 to 128, so 0.5 gives 64; the master volume of 0.25 further down
    // gives 32 on the same scale.
    EXPECT_EQ(mixer_->ChannelVolume(voice), 64);
    mixer_->UpdateVoice(voice, VoiceSettings{1, 1, false});
    EXPECT_EQ(mixer_->ChannelVolume(voice), 128);
    mixer_->UpdateVoice(voice, VoiceSettings{0, 1, false});  // muted
    EXPECT_EQ(mixer_->ChannelVolume(voice), 0);

    mixer_->PauseVoice(voice, true);
    // A paused voice stops sounding but keeps its handle, so the same number resumes it.
    EXPECT_FALSE(mixer_->IsSounding(voice));
    mixer_->PauseVoice(voice, false);
    EXPECT_TRUE(mixer_->IsSounding(voice));
    mixer_->UpdateVoice(voice, VoiceSettings{1, 0, false});  // pitch 0 holds it
    EXPECT_FALSE(mixer_->IsSounding(voice));
    mixer_->UpdateVoice(voice, VoiceSettings{1, 1.5f, false});
    EXPECT_TRUE(mixer_->IsSounding(voice));

    // The listener: the master volume and a pause over every voice, which keep their own state.
    mixer_->SetMaster(0.25f, false);
    EXPECT_EQ(mixer_->masterVolume(), 32);
    mixer_->SetMaster(0.25f, true);
    EXPECT_FALSE(mixer_->IsSounding(voice));
    mixer_->SetMaster(1, false);
    EXPECT_TRUE(mixer_->IsSounding(voice));

    // 1.5 seconds lies inside the two-second tone, so the voice goes on after the seek.
    mixer_->SeekVoice(voice, 1.5);
    EXPECT_TRUE(mixer_->IsSounding(voice));
    mixer_->StopVoice(voice);
    EXPECT_FALSE(mixer_->IsSounding(voice));
    EXPECT_EQ(mixer_->VoiceCount(), 0u);
    mixer_->StopVoice(voice);  // twice: nothing
    // An unknown handle has to be ignored; the call simply has to return.
    mixer_->UpdateVoice(12345, VoiceSettings{});
}

TEST_F(DesktopAudioTest, ClipsConvertOnceAndBusyChannelsPlaySilently) {
    std::vector<platform::AudioVoice> voices;
    // Four voices share one clip, which is why the converted count below is 1 and not 4.
    for (int i = 0; i < 4; ++i) voices.push_back(mixer_->StartVoice(clip_, 0, VoiceSettings{}));
    for (auto v : voices) EXPECT_NE(v, 0u);
    EXPECT_EQ(mixer_->ConvertedClipCount(), 1u);
    EXPECT_EQ(mixer_->StartVoice(clip_, 0, VoiceSettings{}), 0u) << "four channels, all busy";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "every mixer channel is busy"));
    mixer_->StopVoice(voices[1]);
    auto again = mixer_->StartVoice(clip_, 0, VoiceSettings{});
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(mixer_->IsSounding(again));
    // The other voices kept their channels.
    for (auto v : {voices[0], voices[2], voices[3]}) EXPECT_TRUE(mixer_->IsSounding(v));

    EXPECT_EQ(mixer_->StartVoice(clip_, 5.0, VoiceSettings{}), 0u) << "past the end: nothing to sound";
    EXPECT_EQ(mixer_->StartVoice(nullptr, 0, VoiceSettings{}), 0u);
}

TEST_F(DesktopAudioTest, OnlyOneDeviceAtATime) {
    std::string error;
    // The fixture's mixer_ is still open, so this returns null and puts the reason in error.
    EXPECT_EQ(MixerAudioBackend::Open(MixerAudioBackend::Options{}, &error), nullptr);
    EXPECT_NE(error.find("already open"), std::string::npos);
}

TEST_F(DesktopAudioTest, SourcesPlayThroughTheMixer) {
    auto system = platform::AudioSystem::Install(engine(), mixer_);
    auto go = platform::GameObject::Create("speaker");
    auto source = go->AddComponent<platform::AudioSource>();
    source->SetClip(clip_);
    source->SetVolume(0.5f);
    source->Play();
    // The voice exists as soon as Play returns, before a frame has run.
    EXPECT_EQ(mixer_->VoiceCount(), 1u);
    Frames(3);
    source->Pause();
    Frames(1);
    source->UnPause();
    source->Stop();
    EXPECT_EQ(mixer_->VoiceCount(), 0u);
    // A source playing when the engine goes hands its voice back.
    source->Play();
    EXPECT_EQ(mixer_->VoiceCount(), 1u);
    // Destroying the object while its source plays must free the voice at once, with no Stop and
    // no frame in between.
    platform::GameObject::DestroyImmediate(go);
    EXPECT_EQ(mixer_->VoiceCount(), 0u);
}

}  // namespace
