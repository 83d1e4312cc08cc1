/*
 * Runs QAudioModule on a sheet built in code, with generated WAV clips and an engine stepped by
 * hand, and checks player states, pools, clip use counts and stored volumes. The fixture registers
 * bundles and rows, creates the module on a host object and hooks its DoUpdate behind the driver's
 * frames. A test calls Play with a row key, steps frames until the player leaves Loading, then
 * inspects the player, its source, the row or the bundle. Clip arrival, fading and the sweep into
 * the idle list need frames, so the number of frames stepped matters. The last test starts a whole
 * entry instead and reaches the module through the Q facade.
 */
#include "framework/services/QAudioModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/data/QSheetRegistry.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "tests/framework/resources/BundleFixture.h"

namespace qelto::audiotest {

using platform::AssetKind;

// Adds no fields of its own; it gives the sheet template a concrete row type that can be created
// and registered.
class TestAudioRow : public AudioRowBase {
    QTYPE(TestAudioRow, AudioRowBase)
};

class TestAudioSheet : public QSheetDataT<TestAudioRow> {
    QSHEET_TYPE(TestAudioSheet)
public:
    // Appends a row that has its key but no other values yet; the caller fills them in through the
    // returned pointer, which the sheet shares. The key dictionary is emptied because one filled
    // by an earlier lookup would not know the new row.
    std::shared_ptr<TestAudioRow> Add(int key) {
        auto row = std::make_shared<TestAudioRow>();
        row->key = key;
        _rows.push_back(row);
        _key2RowDataDict.clear();
        return row;
    }
};

// Mono 16-bit silence of that many seconds at 1000 frames per second.
std::string Wav(double seconds) {
    // Rounding instead of truncating keeps a length such as 0.29 s, which a double may hold
    // slightly low, from losing a frame.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::lround(seconds * 1000));
    auto put16 = [](std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    // Lowest byte first, as RIFF requires, whatever the byte order of the machine: 1000 is 0x3E8
    // and becomes E8 03 00 00.
    auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string fmt;
    // The fmt fields must stay in this order: PCM, one channel, 1000 frames per second, 2000 bytes
    // per second, 2 bytes per frame, 16 bits per sample. A change of rate or sample width has to
    // be carried into the byte rate, the frame size and the data sizes below.
    put16(fmt, 1);
    put16(fmt, 1);
    put32(fmt, 1000);
    put32(fmt, 2000);
    put16(fmt, 2);
    put16(fmt, 16);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 header bytes: 4 for WAVE, 8 + 16 for the fmt chunk, 8 for
    // the data header, then the samples. One second gives 36 + 2000 = 2036, in a file of 2044
    // bytes.
    put32(out, 4 + 8 + 16 + 8 + frames * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    out += fmt;
    out += "data";
    put32(out, frames * 2);
    out += std::string(frames * 2, '\0');
    return out;
}

// These are the names under which the folder holds the archives; rows and bundle lookups need them
// passed through Path() first.
const std::string kOneSecond = "assets/qbundles/audio/one.wav";
const std::string kTwoSeconds = "assets/qbundles/audio/two.wav";
const std::string kNotSound = "assets/qbundles/audio/notes.txt";

// An unscoped enum, so the keys convert to the int ids that Row, RowOf and the module's calls
// take.
enum Key : int {
    kMusic = 1,        // music, loops forever
    kOtherMusic = 2,   // music, another row
    kCapTwo = 3,       // effect, two at once
    kNever = 4,        // effect, chance 0
    kFaded = 5,        // effect, 1 s fades on a 1 s clip
    kNoCap = 6,        // effect without typeParams
    kOddType = 7,      // sound type 2: music channel, effect volume
    kBroken = 8,       // effect whose asset is no sound
    kLoopZero = 9,     // loop count 0
    kLoopHuge = 10,    // loop count above the bound
    kFadeInZero = 11,  // effect, no fade-in
};

class AudioFixture : public bundles_test::BundleFixture {
protected:
    // The archives go in before the manifest is loaded, and the sheet is registered before the
    // module is created, so a test body can call Play straight away.
    void SetUp() override {
        BundleFixture::SetUp();
        // The registry is static state, so sheets left by another test are dropped before this one
        // registers its own.
        QSheetRegistry::Clear();
        folder_->Add(kOneSecond, bundletest::ArchiveOf("one", AssetKind::Raw, Wav(1.0)));
        folder_->Add(kTwoSeconds, bundletest::ArchiveOf("two", AssetKind::Raw, Wav(2.0)));
        folder_->Add(kNotSound, bundletest::ArchiveOf("notes", AssetKind::Raw, "plain text, not a sound"));
        LoadManifest();

        sheet_ = std::make_shared<TestAudioSheet>();
        Row(kMusic, 0, {}, 0, 0, 0.8f, -1, 10000, kTwoSeconds);
        Row(kOtherMusic, 0, {}, 0, 0, 1, -1, 10000, kOneSecond);
        Row(kCapTwo, 1, {"2"}, 0, 0, 1, 1, 10000, kOneSecond);
        Row(kNever, 1, {"1"}, 0, 0, 1, 1, 0, kOneSecond);
        Row(kFaded, 1, {"1"}, 1, 1, 1, 1, 10000, kOneSecond);
        Row(kNoCap, 1, {}, 0, 0, 1, 1, 10000, kOneSecond);
        Row(kOddType, 2, {}, 0, 0, 1, 1, 10000, kOneSecond);
        Row(kBroken, 1, {"1"}, 0, 0, 1, 1, 10000, kNotSound);
        Row(kLoopZero, 1, {"1"}, 0, 0, 1, 0, 10000, kOneSecond);
        Row(kLoopHuge, 1, {"1"}, 0, 0, 1, 20000, 10000, kOneSecond);
        Row(kFadeInZero, 1, {"1"}, 0, 0.2f, 0.5f, 1, 10000, kTwoSeconds);
        ASSERT_TRUE(QSheetRegistry::Register(sheet_));

        host_ = platform::GameObject::Create("entry");
        platform::GameObject::DontDestroyOnLoad(host_.get());
        NewAudio();
        // Stands in for the framework's update loop. It looks at audio_ on each call, so a module
        // made later by NewAudio is driven too, and one that a test has already destroyed is
        // skipped.
        driver_->after = [this] {
            if (audio_ && !audio_->isDestroyed()) audio_->DoUpdate();
        };
    }
    // The hook captures this fixture, so it is removed before anything is torn down. The module
    // goes next, while the bundle fixture it took its clips from still exists.
    void TearDown() override {
        driver_->after = nullptr;
        if (audio_ && !audio_->isDestroyed()) audio_->DoDestroy();
        QSheetRegistry::Clear();
        BundleFixture::TearDown();
    }

    // Replaces audio_ without destroying the module it held, so a test that wants a second one
    // calls DoDestroy on the first. The host object stays the same.
    void NewAudio() {
        audio_ = std::make_shared<QAudioModule>(host_);
        audio_->Initialize();
    }

    // Fades are in seconds and a loop count of -1 means forever. The chance runs from 0, which
    // never plays, to 10000, which the tests rely on as certain.
    void Row(int key, std::uint8_t type, std::vector<std::string> params, float fadeIn, float fadeOut,
             float volume, int loops, int chance, const std::string& bundle) {
        auto row = sheet_->Add(key);
        row->soundType = type;
        row->typeParams = std::move(params);
        row->fadeInTime = fadeIn;
        row->fadeOutTime = fadeOut;
        row->volume = volume;
        row->loopCount = loops;
        row->random = chance;
        row->path = Path(bundle);
    }
    // Hands out the registered row itself, not a copy, so values the module writes back into it
    // are visible here.
    std::shared_ptr<const TestAudioRow> RowOf(int key) const { return sheet_->GetRowData(key); }

    // Frames until the player has its clip (or gave up on it).
    bool Loaded(const QAudioModule::AudioPtr& audio) {
        // True for any state but Loading: Playing, Ready after an early pause, or Sleeping when
        // the asset was unusable. Tests therefore check the state separately afterwards.
        return RunUntil([&] { return audio->state() != EAudioState::Loading; });
    }
    // A bundle that cannot be found counts as 0, so a result of 0 does not tell an unloaded bundle
    // from one that is loaded but unused.
    int Uses(const std::string& bundle) const {
        auto b = QLoadModule::FindBundle(Path(bundle));
        return b ? b->useCount() : 0;
    }

    std::shared_ptr<TestAudioSheet> sheet_;
    std::shared_ptr<platform::GameObject> host_;
    std::shared_ptr<QAudioModule> audio_;
};

// ---- chance, loop count and fades written back into the row ----

TEST_F(AudioFixture, ChanceDecidesWhetherThePlayerLoadsOrSleeps) {
    auto always = audio_->Play(kCapTwo);
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always->state(), EAudioState::Loading);
    ASSERT_TRUE(Loaded(always));
    EXPECT_EQ(always->state(), EAudioState::Playing);

    auto never = audio_->Play(kNever);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never->state(), EAudioState::Sleeping);
    // The single use belongs to the first player, whose row plays the same clip; a request from
    // the sleeping one would make it 2.
    EXPECT_EQ(Uses(kOneSecond), 1) << "a sleeping player asks for no clip";
    Frames(1);
    // The sweep takes the sleeper back to the pool and forgets the row.
    EXPECT_EQ(audio_->PlayersOf(*RowOf(kNever)), nullptr);
    ASSERT_EQ(audio_->idleAudioUnitList().size(), 1u);
    EXPECT_EQ(audio_->idleAudioUnitList()[0], never);
}

TEST_F(AudioFixture, LoopCountIsNormalisedIntoTheSharedRow) {
    struct Case {
        int key;
        int expected;
        bool loops;
    } cases[] = {{kMusic, 9999, true}, {kLoopZero, 1, false}, {kLoopHuge, 9999, true}, {kCapTwo, 1, false}};
    // No frame is stepped in this loop, so the count must be corrected inside Play, before a clip
    // arrives. -1 and 20000 both become 9999 and set the source looping, 0 becomes 1, and 1 stays
    // as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto player = audio_->Play(c.key);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(RowOf(c.key)->loopCount, c.expected);
        EXPECT_EQ(player->sources()->loop(), c.loops);
    }
}

TEST_F(AudioFixture, FadesLongerThanTheClipBecomeHalfItsLength) {
    auto player = audio_->Play(kFaded);
    // The clip's length is known only once it has loaded, so the fades are read after that. Two
    // fades of 1 s do not fit into 1 s, and each is cut to 1 / 2 = 0.5 s.
    ASSERT_TRUE(Loaded(player));
    EXPECT_FLOAT_EQ(RowOf(kFaded)->fadeInTime, 0.5f);
    EXPECT_FLOAT_EQ(RowOf(kFaded)->fadeOutTime, 0.5f);
    // Fading in: the volume rises with the play time.
    Frames(3);
    // Three frames of 1/60 s are about 0.05 s of play, and 0.05 / 0.5 puts the volume near 0.1,
    // inside the bounds below.
    float early = player->sources()->volume();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.2f);
    EXPECT_NEAR(early, player->totalPlayTime() / 0.5f, 1e-4);
}

TEST_F(AudioFixture, NoFadeInAndNoFrameTimeGivesFullVolume) {
    auto player = audio_->Play(kFadeInZero);
    ASSERT_TRUE(Loaded(player));
    // A frame that takes no time, combined with a fade-in of 0, is where dividing play time by
    // fade time could become 0 / 0. The expected result is the row's full volume of 0.5.
    engine().Step(0.0f);
    EXPECT_FALSE(std::isnan(player->sources()->volume()));
    EXPECT_FLOAT_EQ(player->sources()->volume(), 0.5f);
}

// ---- effect pools ----

TEST_F(AudioFixture, EffectCapDropsTheThirdAndResumesAPausedOne) {
    // Both calls come before any clip has arrived, so a player that is still loading already
    // counts towards the cap of 2.
    auto first = audio_->Play(kCapTwo);
    auto second = audio_->Play(kCapTwo);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_TRUE(Loaded(first));
    ASSERT_TRUE(Loaded(second));
    EXPECT_EQ(audio_->Play(kCapTwo), nullptr) << "both players still play";

    second->Pause();
    EXPECT_EQ(second->state(), EAudioState::Pausing);
    // At the cap, a paused player is resumed in place of making a new one: the call returns that
    // same player, already playing, and the row still has 2.
    auto third = audio_->Play(kCapTwo);
    EXPECT_EQ(third, second);
    EXPECT_EQ(second->state(), EAudioState::Playing);
    EXPECT_EQ(audio_->PlayersOf(*RowOf(kCapTwo))->size(), 2u);
}

// The parameter must be a whole positive number, with blanks around it allowed. No parameter,
// zero, a negative, a word, trailing letters as in 2x and empty text all fall back to a cap of 1.
TEST_F(AudioFixture, EffectCapReadsTheFirstTypeParameter) {
    struct Case {
        std::vector<std::string> params;
        int cap;
    } cases[] = {{{}, 1},     {{"3"}, 3},   {{" 4 "}, 4}, {{"0"}, 1},
                 {{"-2"}, 1}, {{"two"}, 1}, {{"2x"}, 1},  {{""}, 1}};
    for (const auto& c : cases) {
        AudioRowBase row;
        row.typeParams = c.params;
        EXPECT_EQ(QAudioModule::EffectCap(row), c.cap) << (c.params.empty() ? "(none)" : c.params[0]);
    }
}

TEST_F(AudioFixture, FinishedEffectGoesBackToThePoolAndIsReused) {
    auto player = audio_->Play(kNoCap);
    ASSERT_TRUE(Loaded(player));
    EXPECT_EQ(Uses(kOneSecond), 1);
    // The 1 s clip ends, the player lets go and sleeps; the sweep pools it.
    ASSERT_TRUE(RunUntil([&] { return audio_->idleAudioUnitList().size() == 1; }, 120));
    EXPECT_EQ(player->state(), EAudioState::Sleeping);
    EXPECT_EQ(player->config(), nullptr);
    EXPECT_EQ(Uses(kOneSecond), 0) << "the clip's use went back";
    EXPECT_FALSE(player->sources()->enabled());

    // A different row is played on purpose: pooled players are not tied to the row they last
    // served.
    auto again = audio_->Play(kCapTwo);
    EXPECT_EQ(again, player) << "the idle player is taken before a new one is made";
    EXPECT_TRUE(audio_->idleAudioUnitList().empty());
}

TEST_F(AudioFixture, AnAssetThatIsNoSoundLeavesThePlayerAsleep) {
    auto player = audio_->Play(kBroken);
    // Loaded also returns true when the player gives up, so this line passes although no clip was
    // set. The use taken for the text asset must be back at 0 by then.
    ASSERT_TRUE(Loaded(player));
    EXPECT_EQ(player->state(), EAudioState::Sleeping);
    EXPECT_EQ(Uses(kNotSound), 0);
    Frames(1);
    EXPECT_EQ(audio_->idleAudioUnitList().size(), 1u);
}

TEST_F(AudioFixture, UnknownIdPlaysNothing) {
    EXPECT_EQ(audio_->Play(999), nullptr);
    EXPECT_TRUE(audio_->playingSoundEffectConfigList().empty());
}

// ---- the music channel ----

TEST_F(AudioFixture, SameMusicRestartsAndAnotherSwitchesAtOnce) {
    auto music = audio_->Play(kMusic);
    ASSERT_TRUE(Loaded(music));
    // 30 frames are 0.5 s, enough to pass 0.4 s and make the reset to zero below visible.
    Frames(30);
    ASSERT_GT(music->totalPlayTime(), 0.4f);
    ASSERT_GT(music->sources()->time(), 0.4f);

    // No frame passes between this call and the checks, so the restart happens inside Play and
    // keeps the loaded clip: the state is Playing, not Loading.
    EXPECT_EQ(audio_->Play(kMusic), music);
    EXPECT_EQ(music->totalPlayTime(), 0.0f);
    EXPECT_EQ(music->sources()->time(), 0.0f);
    EXPECT_EQ(music->state(), EAudioState::Playing);

    auto other = audio_->Play(kOtherMusic);
    EXPECT_EQ(other, music) << "one music channel";
    EXPECT_EQ(music->config(), RowOf(kOtherMusic));
    EXPECT_EQ(music->state(), EAudioState::Loading) << "no fade-out of the old row";
    // The old clip's use is returned within the same call, before the new clip has arrived.
    EXPECT_EQ(Uses(kTwoSeconds), 0);
    ASSERT_TRUE(Loaded(music));
    EXPECT_EQ(music->state(), EAudioState::Playing);
    EXPECT_EQ(music->sources()->clip()->length(), 1.0f);
}

TEST_F(AudioFixture, PauseAndStopOfTheMusicIdActOnTheMusicOnly) {
    auto music = audio_->Play(kMusic);
    auto effect = audio_->Play(kNoCap);
    ASSERT_TRUE(Loaded(music));
    ASSERT_TRUE(Loaded(effect));

    // With a music id the second argument makes no difference to the effects: true would mean
    // every row but this one if the id were an effect.
    audio_->Pause(kMusic, true);
    EXPECT_EQ(music->state(), EAudioState::Pausing);
    EXPECT_EQ(effect->state(), EAudioState::Playing);
    audio_->Resume(kMusic, true);
    EXPECT_EQ(music->state(), EAudioState::Playing);

    audio_->Stop(kMusic, false);
    EXPECT_EQ(music->state(), EAudioState::Stoping);
    EXPECT_EQ(effect->state(), EAudioState::Playing);
}

TEST_F(AudioFixture, ExceptActsOnEveryOtherEffectRow) {
    auto a = audio_->Play(kCapTwo);
    auto b = audio_->Play(kNoCap);
    ASSERT_TRUE(Loaded(a));
    ASSERT_TRUE(Loaded(b));
    // True turns the selection round: the named row is spared and the other effect row is paused.
    // False, further down, pauses the named row itself.
    audio_->Pause(kCapTwo, true);
    EXPECT_EQ(a->state(), EAudioState::Playing);
    EXPECT_EQ(b->state(), EAudioState::Pausing);
    audio_->Pause(kCapTwo, false);
    EXPECT_EQ(a->state(), EAudioState::Pausing);
}

TEST_F(AudioFixture, PauseFadesToSilenceThenPausesTheSourceAndResumeGoesOn) {
    auto music = audio_->Play(kMusic);
    ASSERT_TRUE(Loaded(music));
    Frames(2);
    ASSERT_FLOAT_EQ(music->sources()->volume(), 0.8f);
    audio_->Pause(kMusic);
    Frames(1);
    // One frame halves 0.8 to 0.4. At that pace ten frames reach about 0.0008, below the 0.001
    // checked later and well within the 20 frames allowed. The source keeps playing until the fade
    // is done.
    EXPECT_FLOAT_EQ(music->sources()->volume(), 0.4f);
    EXPECT_TRUE(music->sources()->isPlaying());
    ASSERT_TRUE(RunUntil([&] { return music->sources()->isPaused(); }, 20));
    EXPECT_LE(music->sources()->volume(), 0.001f);
    // The source's position must stand still while paused, so that Resume goes on from there and
    // not from the start.
    float held = music->sources()->time();
    Frames(5);
    EXPECT_EQ(music->sources()->time(), held);

    audio_->Resume(kMusic);
    EXPECT_TRUE(music->sources()->isPlaying());
    Frames(1);
    EXPECT_FLOAT_EQ(music->sources()->volume(), 0.8f);
}

TEST_F(AudioFixture, StopFadesThenTheMusicChannelIsFreed) {
    auto music = audio_->Play(kMusic);
    ASSERT_TRUE(Loaded(music));
    audio_->Stop(kMusic);
    ASSERT_TRUE(RunUntil([&] { return audio_->currentMusic() == nullptr; }, 40));
    EXPECT_EQ(music->state(), EAudioState::Sleeping);
    EXPECT_FALSE(music->sources()->isPlaying());
    EXPECT_EQ(Uses(kTwoSeconds), 0);
    // The test still holds the old player, so its address cannot be reused and comparing the
    // pointers proves that a new one was made.
    auto next = audio_->Play(kMusic);
    EXPECT_NE(next, music) << "the next music row makes a new player";
}

TEST_F(AudioFixture, CleanReleasesAtOnceWithoutFading) {
    auto a = audio_->Play(kCapTwo);
    auto b = audio_->Play(kNoCap);
    ASSERT_TRUE(Loaded(a));
    ASSERT_TRUE(Loaded(b));
    // No frame is stepped after this call, so Clean itself puts the player to sleep, drops the
    // row's entry and fills the idle list without waiting for the sweep.
    audio_->Clean(kCapTwo, false);
    EXPECT_EQ(a->state(), EAudioState::Sleeping);
    EXPECT_EQ(b->state(), EAudioState::Playing);
    EXPECT_EQ(audio_->PlayersOf(*RowOf(kCapTwo)), nullptr);
    ASSERT_EQ(audio_->idleAudioUnitList().size(), 1u);
    EXPECT_EQ(audio_->idleAudioUnitList()[0], a);
    EXPECT_EQ(Uses(kOneSecond), 1) << "only b still holds the clip";
}

// ---- clips requested and answered across frames ----

TEST_F(AudioFixture, AClipArrivingForAPlayerThatMovedOnIsGivenBack) {
    auto player = audio_->Play(kCapTwo);
    ASSERT_EQ(player->state(), EAudioState::Loading);
    // Puts the player into the idle list while its request is still open, so the next Play picks
    // up the same object and asks for the same clip again. Two answers are then on their way to
    // one player.
    audio_->Clean(kCapTwo, false);
    // Reused for the same path before the first answer came: only the latest answer is kept.
    auto again = audio_->Play(kNoCap);
    ASSERT_EQ(again, player);
    ASSERT_TRUE(Loaded(again));
    Frames(3);
    EXPECT_EQ(again->state(), EAudioState::Playing);
    EXPECT_EQ(Uses(kOneSecond), 1) << "the stale answer's use went back";
}

TEST_F(AudioFixture, APlayerResetWhileLoadingPlaysItsNextRow) {
    auto music = audio_->Play(kMusic);
    ASSERT_EQ(music->state(), EAudioState::Loading);
    // One player serves the music channel, so this call replaces the row under a request that is
    // still open. The player must neither stay in Loading nor fall asleep when the answers come.
    audio_->Play(kOtherMusic);  // resets the loading player
    ASSERT_TRUE(Loaded(music));
    EXPECT_EQ(music->state(), EAudioState::Playing);
}

TEST_F(AudioFixture, PauseWhileLoadingHoldsThePlayerReady) {
    auto music = audio_->Play(kMusic);
    audio_->Pause(kMusic);
    // The clip still arrives while paused; the player then stops at Ready instead of starting its
    // source.
    ASSERT_TRUE(Loaded(music));
    EXPECT_EQ(music->state(), EAudioState::Ready);
    EXPECT_FALSE(music->sources()->isPlaying());
}

TEST_F(AudioFixture, DestroyGivesEveryClipBack) {
    auto music = audio_->Play(kMusic);
    auto effect = audio_->Play(kCapTwo);
    ASSERT_TRUE(Loaded(music));
    ASSERT_TRUE(Loaded(effect));
    // Each clip has one player, so the sum is 1 + 1. The local pointers keep both players readable
    // after the module is destroyed.
    ASSERT_EQ(Uses(kTwoSeconds) + Uses(kOneSecond), 2);
    audio_->DoDestroy();
    EXPECT_EQ(Uses(kTwoSeconds) + Uses(kOneSecond), 0);
    EXPECT_TRUE(music->isDestroyed());
    EXPECT_TRUE(effect->isDestroyed());
    EXPECT_EQ(host_->GetComponent<platform::AudioSource>(), nullptr) << "the players' sources are gone";
}

// ---- volumes ----

TEST_F(AudioFixture, VolumesAreClampedAndWrittenOnlyOnChange) {
    const std::string musicKey = PrefsKey(EPrefsKey::Music_volume);
    audio_->SetMusic_volume(1.5f);
    EXPECT_EQ(audio_->music_volume(), 1.0f);
    // The default of -1 lies outside the valid range of 0 to 1, so a key that was never written
    // cannot pass for a stored volume.
    EXPECT_EQ(prefs().GetFloat(musicKey, -1), 1.0f);
    // Saving clears the pending flag, so the check after the next call sees only what that call
    // wrote.
    ASSERT_TRUE(prefs().Save());
    audio_->SetMusic_volume(1.0f);
    EXPECT_FALSE(prefs().HasPendingChanges()) << "the value already held writes nothing";

    audio_->SetEffect_volume(-0.5f);
    EXPECT_EQ(prefs().GetFloat(PrefsKey(EPrefsKey::Effect_volume), -1), 0.0f);
    audio_->SetGolbalVolume(0.25f);
    EXPECT_EQ(prefs().GetFloat(PrefsKey(EPrefsKey::Global_volume), -1), 0.25f);
    // NaN compares false with both bounds and would slip through a plain clamp; the volume held
    // before has to stay.
    audio_->SetGolbalVolume(std::nanf(""));
    EXPECT_EQ(audio_->golbalVolume(), 0.25f);

    // A new module reads them back.
    audio_->DoDestroy();
    NewAudio();
    EXPECT_EQ(audio_->golbalVolume(), 0.25f);
    EXPECT_EQ(audio_->music_volume(), 1.0f);
    EXPECT_EQ(audio_->effect_volume(), 0.0f);
}

// The target is row volume times global volume times either the music or the effect volume. Music
// gives 0.8 * 0.5 * 0.5 = 0.2 and type 2 gives 1 * 0.5 * 0.25 = 0.125, although it shares the
// music player. No clip has to be loaded for this.
TEST_F(AudioFixture, TargetVolumeUsesTheMusicVolumeOnlyForSoundTypeZero) {
    audio_->SetGolbalVolume(0.5f);
    audio_->SetMusic_volume(0.5f);
    audio_->SetEffect_volume(0.25f);
    auto music = audio_->Play(kMusic);
    EXPECT_FLOAT_EQ(music->targetVolume(), 0.8f * 0.5f * 0.5f);
    auto odd = audio_->Play(kOddType);
    EXPECT_EQ(odd, music) << "sound type 2 plays on the music channel";
    EXPECT_FLOAT_EQ(odd->targetVolume(), 1.0f * 0.5f * 0.25f);
    auto effect = audio_->Play(kCapTwo);
    EXPECT_FLOAT_EQ(effect->targetVolume(), 0.5f * 0.25f);
}

TEST_F(AudioFixture, MusicVolumeChangeAppliesInTheNextFrame) {
    auto music = audio_->Play(kMusic);
    ASSERT_TRUE(Loaded(music));
    Frames(2);
    audio_->SetMusic_volume(0.5f);
    Frames(1);
    // 0.8 from the row times the new 0.5 is 0.4, reached in one frame without a fade.
    EXPECT_FLOAT_EQ(music->sources()->volume(), 0.4f);
}

TEST_F(AudioFixture, PlayersKeepTheirPaceWhateverTheTimeScale) {
    auto music = audio_->Play(kMusic);
    ASSERT_TRUE(Loaded(music));
    platform::Time::SetTimeScale(0.0f);
    float before = music->totalPlayTime();
    Frames(6);
    // The scale is static state, so it goes back to 1 here. Six frames of 1/60 s are 0.1 s of real
    // time, which the player must have counted although scaled time stood still.
    platform::Time::SetTimeScale(1.0f);
    EXPECT_NEAR(music->totalPlayTime() - before, 0.1f, 1e-3);
}

}  // namespace qelto::audiotest

namespace qelto::audiotest {

// The entry registers the audio module among its framework modules; its players live on the entry's object.
class AudioEntryFixture : public coretest::CoreFixture {};

// The config is written before the entry component is added, and one frame lets the entry start
// and register its modules. Destroying the entry's object must also clear the facade's cached
// pointer; otherwise it would go on returning a destroyed module after the restart.
TEST_F(AudioEntryFixture, TheEntryRegistersItAndTheFacadeFollowsARestart) {
    WriteConfig("UPDATE_MODE=off\nSHOW_LOG=false");
    auto first = platform::GameObject::Create("entry");
    first->AddComponent<QEntry>();
    Frames(1);
    auto audio = Q::AudioModule();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->host(), first);
    EXPECT_NE(first->GetComponent<platform::AudioListener>(), nullptr);
    EXPECT_EQ(Q::AudioModule(), audio) << "cached";

    platform::GameObject::DestroyImmediate(first);
    EXPECT_TRUE(audio->isDestroyed()) << "torn down with the entry";
    EXPECT_EQ(Q::AudioModule(), nullptr);

    auto second = platform::GameObject::Create("entry");
    second->AddComponent<QEntry>();
    Frames(1);
    auto again = Q::AudioModule();
    ASSERT_NE(again, nullptr);
    // The first module is still held by this test, so a different address means a different
    // module.
    EXPECT_NE(again, audio);
    EXPECT_EQ(again->host(), second);
    platform::GameObject::DestroyImmediate(second);
}

}  // namespace qelto::audiotest
