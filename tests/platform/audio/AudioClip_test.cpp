/*
 * Follows WAV bytes through the parser and into clips that hold signed 16-bit samples. The
 * audiotest helpers assemble the input byte by byte, so a test can give a valid layout or spoil
 * one field and expect an error with a message and no clip. Clips made directly from samples or
 * silence are covered too. The last test reads the game's own sound files from the source tree and
 * holds them to limits on format, length and size.
 */
#include "platform/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/io/Files.h"
#include "tests/platform/audio/WavBuilder.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using audiotest::Chunk;
using audiotest::Put32;
using audiotest::SilentData;
using audiotest::Wav;
using audiotest::WavSpec;

// Length is frames divided by rate, whatever the channel count: 11025 stereo frames at 44100 Hz
// last 0.25 s. In the last case the "LIST" body has 3 bytes, so Chunk adds a zero byte, and the
// parser has to step over 4 bytes to find "fmt ".
TEST(WavTest, FormatsGiveLengthAndSampleCounts) {
    struct Case {
        const char* name;
        WavSpec spec;
        std::size_t frames;
        double seconds;
    } cases[] = {
        {"mono 16-bit 22050", {1, 1, 22050, 16}, 22050, 1.0},
        {"stereo 16-bit 44100", {1, 2, 44100, 16}, 11025, 0.25},
        {"mono 8-bit 8000", {1, 1, 8000, 8}, 4000, 0.5},
        {"stereo 8-bit 11025", {1, 2, 11025, 8}, 33075, 3.0},
        {"odd rate 12345", {1, 1, 12345, 16}, 12345 * 2, 2.0},
        {"extensible PCM", {1, 2, 48000, 16, 0, "", true}, 12000, 0.25},
        {"chunk before fmt, odd size padded", {1, 1, 22050, 16, 0, Chunk("LIST", "abc"), false}, 2205, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For 8-bit specs the silent bytes are 0x80, the middle of the unsigned range, and they
        // must come out as 0 in the clip.
        std::string bytes = Wav(c.spec, SilentData(c.spec, c.frames));
        WavData wav;
        std::string error;
        ASSERT_TRUE(ParseWav(bytes, wav, &error)) << error;
        EXPECT_EQ(wav.channels, c.spec.channels);
        EXPECT_EQ(wav.frequency, static_cast<int>(c.spec.rate));
        EXPECT_EQ(wav.FrameCount(), c.frames);
        auto clip = AudioClip::FromWav(bytes, "clip");
        ASSERT_NE(clip, nullptr);
        EXPECT_DOUBLE_EQ(clip->lengthExact(), c.seconds);
        EXPECT_EQ(clip->samples(), static_cast<int>(c.frames));
        EXPECT_EQ(clip->sourceBits(), c.spec.bits);
        // Silence stays silence, whatever the stored depth.
        for (auto s : clip->data()) ASSERT_EQ(s, 0);
    }
}

TEST(WavTest, SampleValuesKeepTheirOrderAndWidenFromEightBits) {
    WavSpec stereo16{1, 2, 8000, 16};
    auto clip = AudioClip::FromWav(Wav(stereo16, audiotest::Samples16({-12345, 32767, -32768, 1})), "s16");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->data(), (std::vector<std::int16_t>{-12345, 32767, -32768, 1}));
    // data() holds the channels interleaved while samples() counts frames, so four values in
    // stereo are 2.
    EXPECT_EQ(clip->samples(), 2);

    WavSpec mono8{1, 1, 8000, 8};
    // The length is passed because the first byte is zero; read as a C string the literal would be
    // empty.
    auto clip8 = AudioClip::FromWav(Wav(mono8, std::string("\x00\x80\xFF\x40", 4)), "u8");
    ASSERT_NE(clip8, nullptr);
    // Each byte b becomes (b - 128) * 256: 0x00 gives -32768, 0x80 gives 0, 0xFF gives 127 * 256 =
    // 32512 and 0x40 gives -64 * 256 = -16384.
    EXPECT_EQ(clip8->data(), (std::vector<std::int16_t>{-32768, 0, 32512, -16384}));
}

TEST(WavTest, GeneratedFileReadsBackFromDisk) {
    testing_support::TempDir dir;
    std::string path = (dir.path() / "beep.wav").string();
    WavSpec spec{1, 1, 22050, 16};
    std::vector<std::int16_t> tone;
    // Half a second of square wave: 11025 samples with a period of 50, which is 441 Hz.
    for (int i = 0; i < 22050 / 2; ++i)
        tone.push_back(static_cast<std::int16_t>((i % 50) < 25 ? 8000 : -8000));
    ASSERT_TRUE(WriteFile(path, Wav(spec, audiotest::Samples16(tone))));

    auto bytes = ReadFile(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(IsWavData(*bytes));
    auto clip = AudioClip::FromWav(*bytes, "beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "beep");
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->data(), tone);
}

TEST(WavTest, BrokenFilesAreErrorsNotCrashes) {
    WavSpec ok{1, 1, 22050, 16};
    std::string good = Wav(ok, SilentData(ok, 100));
    // Returns its argument unchanged; the parameter type is what turns a braced list into a
    // WavSpec, so {3, 1, 22050, 16} means format 3, mono.
    auto with = [](WavSpec w) { return w; };

    std::string riffTooBig = good;
    // Low byte of the RIFF size. The file has 236 bytes after that field (4 + 24 + 208), and 0xFF
    // claims 255.
    riffTooBig[4] = static_cast<char>(0xFF);
    std::string dataTooBig = good;
    // The last 200 bytes are samples and the 4 before them are their size. Changing the low byte
    // from 200 to 0xF0 claims 240.
    dataTooBig[good.size() - 200 - 4] = static_cast<char>(0xF0);  // the data chunk's size field
    std::string noData = "RIFF";
    // The size is right for what follows: 4 for "WAVE", 8 for the chunk header and 16 for the fmt
    // body. The same holds for the next two files, so they fail on their chunks and not on the
    // RIFF size.
    Put32(noData, 4 + 8 + 16);
    noData += "WAVE" + Chunk("fmt ", audiotest::FmtBody(ok));
    std::string noFmt = "RIFF";
    Put32(noFmt, 4 + 8 + 4);
    noFmt += "WAVE" + Chunk("data", "abcd");
    std::string shortFmt = "RIFF";
    Put32(shortFmt, 4 + 8 + 8 + 8 + 2);
    shortFmt += "WAVE" + Chunk("fmt ", "12345678") + Chunk("data", "ab");

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"RIFF only", "RIFF"},
        {"not WAVE", "RIFF\x04\0\0\0AVI "},
        {"truncated in the data", good.substr(0, good.size() - 7)},
        {"truncated in the header", good.substr(0, 30)},
        {"RIFF size past the end", riffTooBig},
        {"data size past the end", dataTooBig},
        {"no data chunk", noData},
        {"no fmt chunk", noFmt},
        {"fmt too short", shortFmt},
        {"IEEE float", Wav(with({3, 1, 22050, 16}), SilentData(ok, 10))},
        {"24-bit", Wav(with({1, 1, 22050, 24}), std::string(30, '\0'))},
        {"3 channels", Wav(with({1, 3, 22050, 16}), std::string(60, '\0'))},
        {"rate 0", Wav(with({1, 1, 0, 16}), SilentData(ok, 10))},
        {"block alignment wrong", Wav(with({1, 1, 22050, 16, 2}), SilentData(ok, 10))},
        {"partial sample frame", Wav(with({1, 2, 22050, 16}), std::string(6, '\0'))},
        {"extensible non-PCM", Wav(with({3, 1, 22050, 16, 0, "", true}), SilentData(ok, 10))},
    };
    testing_support::TempDir dir;
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavData wav;
        std::string error;
        EXPECT_FALSE(ParseWav(c.bytes, wav, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(wav.samples.empty());
        EXPECT_EQ(AudioClip::FromWav(c.bytes, "bad"), nullptr);
    }
    // ParseWav hands its error back to the caller, while FromWav returns null and logs the reason
    // under the clip's name.
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Audio clip 'bad' cannot be read: "));
    // Sinks are registered globally, so this one is taken out again before other tests run.
    Log::RemoveSink(log);
}

TEST(WavTest, EveryPrefixOfAFileIsRefused) {
    WavSpec spec{1, 2, 8000, 16};
    std::string good = Wav(spec, SilentData(spec, 9));
    WavData wav;
    // The whole file has to pass first; otherwise the refusals below could have a cause other than
    // the missing bytes.
    ASSERT_TRUE(ParseWav(good, wav));
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(ParseWav(std::string_view(good).substr(0, n), wav));
    }
}

TEST(AudioClipTest, MadeFromSamplesOrSilence) {
    auto clip = AudioClip::FromSamples("s", 2, 100, std::vector<std::int16_t>(300, 7));
    ASSERT_NE(clip, nullptr);
    // 300 values over 2 channels are 150 frames, and at 100 Hz they last 1.5 s.
    EXPECT_EQ(clip->samples(), 150);
    EXPECT_DOUBLE_EQ(clip->lengthExact(), 1.5);
    auto quiet = AudioClip::Silence("q", 0.25, 8000, 1);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->samples(), 2000);
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    EXPECT_EQ(AudioClip::FromSamples("bad", 0, 100, {}), nullptr);
    EXPECT_EQ(AudioClip::Silence("bad", -1), nullptr);
    // A length of 1e12 seconds needs more samples than an int can count, at any whole sample rate.
    EXPECT_EQ(AudioClip::Silence("bad", 1e12), nullptr);
    // Three refusals, one log line for each.
    EXPECT_EQ(log->Count("Audio clip 'bad'"), 3);
    Log::RemoveSink(log);
}

// The game's own sounds: each reads as a small mono 22050 Hz 16-bit clip; the music loops without a click
// (it ends in silence and starts from it).
TEST(GameSoundsTest, CommittedSoundsAreClipsTheGameCanLoop) {
    struct Case {
        const char* file;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"bgm_main.wav", 4, 10},       {"ui_click.wav", 0.01, 0.2},     {"bow_draw.wav", 0.1, 1.5},
        {"arrow_shot.wav", 0.1, 1},    {"arrow_hit_body.wav", 0.05, 1}, {"arrow_hit_wood.wav", 0.05, 1},
        {"reward_ding.wav", 0.1, 1.5}, {"weapon_forge.wav", 0.1, 1.5},
    };
    const std::filesystem::path folder =
        std::filesystem::path(ARCHERY_SOURCE_DIR) / "content/uiproject/Assets/QBundles/Audio";
    std::uintmax_t total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = ReadFile((folder / c.file).string());
        ASSERT_TRUE(bytes.has_value());
        total += bytes->size();
        WavData wav;
        std::string error;
        ASSERT_TRUE(ParseWav(*bytes, wav, &error)) << error;
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.frequency, 22050);
        EXPECT_EQ(wav.bitsPerSample, 16);
        double seconds = static_cast<double>(wav.FrameCount()) / wav.frequency;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
    }
    // The length limits above already cap the samples at 17.7 s, about 781,000 bytes at 44,100
    // bytes a second; the rest is room for headers and other chunks.
    EXPECT_LT(total, 1'000'000u);

    auto music = AudioClip::FromWav(*ReadFile((folder / "bgm_main.wav").string()), "bgm_main");
    ASSERT_NE(music, nullptr);
    const auto& d = music->data();
    // Also guards front() and back() below against an empty clip.
    ASSERT_GT(d.size(), 2000u);
    // With both ends below 64 in magnitude, the step from the last sample back to the first is at
    // most 126 out of a 16-bit range.
    EXPECT_LT(std::abs(d.front()), 64);
    EXPECT_LT(std::abs(d.back()), 64);
}

}  // namespace
}  // namespace platform
