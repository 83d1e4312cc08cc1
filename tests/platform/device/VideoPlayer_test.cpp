/*
 * Checks when a video player starts, ends and loops as frames go by. MakePlayer builds a player
 * with a clip of a chosen length and counts its loop notices in loops_, which players made in the
 * same test share. Playback begins by itself when playOnAwake is left on, or on a call to Play,
 * and the clip's length is measured in unscaled time.
 */
#include "platform/device/VideoPlayer.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class VideoPlayerTest : public testing_support::EngineFixture {
protected:
    std::shared_ptr<VideoPlayer> MakePlayer(double length, bool looping = false) {
        auto go = GameObject::Create("Video");
        auto player = go->AddComponent<VideoPlayer>();
        player->clip = std::make_shared<VideoClip>();
        player->clip->width = 1280;
        player->clip->height = 720;
        player->clip->length = length;
        player->isLooping = looping;
        player->loopPointReached.Add([this](VideoPlayer*) { ++loops_; });
        return player;
    }
    int loops_ = 0;
};

TEST_F(VideoPlayerTest, PlaysForTheClipLengthInUnscaledTimeThenRaisesTheLoopPointOnce) {
    auto player = MakePlayer(0.5);
    Time::SetTimeScale(0);  // a paused game does not hold the video up
    Frames(1);
    EXPECT_TRUE(player->isPlaying());
    // At 60 frames a second a 0.5 s clip lasts 30 frames: still running 28 frames after the start,
    // over two frames later.
    Frames(28);
    EXPECT_EQ(loops_, 0);
    Frames(2);
    EXPECT_EQ(loops_, 1);
    EXPECT_FALSE(player->isPlaying());
    Frames(60);
    EXPECT_EQ(loops_, 1);
}

TEST_F(VideoPlayerTest, ALoopingPlayerStartsOverAndRaisesTheNoticeEachTime) {
    auto player = MakePlayer(0.25, true);
    // One frame to start, then 60 frames or 1 s, in which a 0.25 s clip comes round four times.
    Frames(1 + 60);
    EXPECT_EQ(loops_, 4);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, WithoutAClipOrWithoutPlayOnAwakeNothingPlays) {
    auto player = MakePlayer(0.1);
    player->clip = nullptr;
    auto idle = MakePlayer(0.1);
    idle->playOnAwake = false;
    Frames(30);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(idle->isPlaying());
    EXPECT_EQ(loops_, 0);
    // Six frames cover 0.1 s, so ten are enough; the player without a clip adds nothing to the
    // shared count.
    idle->Play();
    Frames(10);
    EXPECT_EQ(loops_, 1);
}

TEST_F(VideoPlayerTest, TemplatesSetTheClip) {
    auto t = ObjectTemplate::Parse(R"({"name": "V", "components": [{"type": "platform::VideoPlayer",
        "clip": {"name": "logo", "width": 1920, "height": 1080, "length": 3.5}, "isLooping": true}]})");
    ASSERT_TRUE(t);
    auto go = t->Instantiate();
    auto* player = go->GetComponent<VideoPlayer>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->clip);
    EXPECT_EQ(player->clip->width, 1920);
    EXPECT_DOUBLE_EQ(player->clip->length, 3.5);
    EXPECT_TRUE(player->isLooping);
}

}  // namespace
}  // namespace platform
