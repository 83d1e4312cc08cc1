/*
 * Tests the life cycle of a particle system by counting its particles frame by frame. The fixture
 * emits 60 a second with a lifetime of 0.5 s, so one is born each frame and lasts about 30 frames.
 * That makes the difference between playing, emitting and stopped visible, along with unscaled
 * time and the passing of calls to child systems.
 */
#include "platform/anim/ParticleSystem.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::ParticleSystem;

class ParticleSystemTest : public testing_support::EngineFixture {
protected:
    std::shared_ptr<ParticleSystem> Make(bool playOnAwake = false, platform::GameObject* parent = nullptr) {
        auto go = platform::GameObject::Create("fx", parent);
        // The object is inactive while it is set up, so play-on-awake is already decided when it
        // becomes active.
        go->SetActive(false);
        auto ps = go->AddComponent<ParticleSystem>();
        ps->SetPlayOnAwake(playOnAwake);
        ps->SetEmissionRate(60);
        ps->SetStartLifetime(0.5f);
        go->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleSystemTest, PlayStopAndIsPlaying) {
    auto ps = Make();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 10);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isStopped());  // its particles still live
    // The last particle was born just before Stop, so 30 frames outlive them all.
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    // Clearing removes the particles at once, so the system counts as stopped without another
    // frame.
    ps->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, UnscaledTimeKeepsPlayingWhileTheTimeScaleIsZero) {
    auto scaled = Make();
    auto unscaled = Make();
    unscaled->SetUseUnscaledTime(true);
    scaled->Play();
    unscaled->Play();
    platform::Time::SetTimeScale(0);
    Frames(6);
    EXPECT_EQ(scaled->particleCount(), 0);
    EXPECT_EQ(scaled->time(), 0);
    // 6 frames are 0.1 s and bring 6 particles; the scaled system gets no time at all.
    EXPECT_EQ(unscaled->particleCount(), 6);
    EXPECT_NEAR(unscaled->time(), 0.1f, 1e-4f);
}

TEST_F(ParticleSystemTest, SingleRunEndsAfterItsDurationAndLastParticle) {
    auto ps = Make();
    ps->SetLoop(false);
    ps->SetDuration(0.5f);
    ps->Play();
    Frames(30);
    // Emission ends after 0.5 s, yet the system counts as playing while its 30 particles live.
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 30);
    Frames(30);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, PlayOnAwakeAndChildren) {
    auto parent = Make();
    auto child = Make(false, parent->gameObject());
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    parent->Pause();
    EXPECT_TRUE(child->isPaused());
    Frames(5);
    EXPECT_EQ(child->particleCount(), 0);
    // Passing false leaves children out: the parent resumes while its child stays paused.
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_TRUE(child->isPaused());

    auto awake = Make(true);
    EXPECT_TRUE(awake->isPlaying());
    awake->gameObject()->SetActive(false);
    EXPECT_FALSE(awake->isPlaying());
}

}  // namespace
