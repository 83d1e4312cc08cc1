#pragma once
// One sound player: an audio source of its own on the host object, playing one audio-sheet row with the
// row's chance, loop count and fades. Its clip comes from the load module by the row's bundle asset path.
// Everything runs on unscaled time, so sounds keep their pace whatever the game's time scale.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/QLogic.h"
#include "framework/data/QRowData.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace platform {
class GameObject;
}

namespace qelto {

class QAudioModule;

enum class EAudioState {
    Loading = 0,
    Ready = 1,
    Playing = 2,
    Pausing = 3,
    Stoping = 4,
    InsideSleeping = 5,
    Sleeping = 6,
};

const char* EAudioStateName(EAudioState state);

class QAudio : public QLogic {
    QTYPE(QAudio, QLogic)
public:
    using RowPtr = std::shared_ptr<const AudioRowBase>;

    // The source is added to `host` (disabled while idle); the volumes are read from `owner` (1 without one).
    QAudio(platform::GameObject* host, std::weak_ptr<QAudioModule> owner);
    ~QAudio() override;

    const std::shared_ptr<platform::AudioSource>& sources() const { return _sources; }
    const RowPtr& config() const { return _config; }
    EAudioState state() const { return _state; }
    float totalPlayTime() const { return _totalPlayTime; }
    bool playWhenLoaded() const { return _playWhenLoaded; }
    // Row volume × global volume × (music volume for sound type 0, else effect volume); 1 without a row.
    float targetVolume() const;

    // Takes a row: the same row plays again from the start; another row is drawn against its chance and,
    // when it passes, its clip is asked for (Loading); otherwise the player sleeps.
    void AttachClip(const RowPtr& row);
    void Play(bool rePlay);
    void Pause();
    void Stop();
    void Resume();

    void DoUpdate() override;
    void DoDestroy() override;
    // Back to Sleeping with no row and no clip; the clip's use goes back to the load module.
    virtual void Reset();

    // The clip an asset of the load module stands for: the clip itself, or a clip decoded from a bundle's raw
    // WAV entry (decoded once per asset). Null for anything else.
    static std::shared_ptr<platform::AudioClip> ClipOf(const std::shared_ptr<platform::Object>& asset);

private:
    void OnClipArrived(std::uint64_t request, const std::string& path,
                       const std::shared_ptr<platform::Object>& asset);
    void GiveBackClip();
    bool HasClip() const;
    // Position and play time back to the start.
    void Rewind();

    std::shared_ptr<platform::AudioSource> _sources;
    RowPtr _config;
    float _totalPlayTime = 0;
    bool _playWhenLoaded = true;
    EAudioState _state = EAudioState::Sleeping;

    std::weak_ptr<QAudioModule> _owner;
    // The object the load module handed out for the clip: uses are given back by it.
    std::shared_ptr<platform::Object> _clipAsset;
    // Each clip request carries a number; only the answer to the latest one is kept.
    std::uint64_t _requestSerial = 0;
};

}  // namespace qelto
