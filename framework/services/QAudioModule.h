#pragma once
// Every sound of the game, by the id of an audio-sheet row: one music channel, and for sound effects a pool
// of players with a per-row cap on simultaneous players. The three volumes (global, music, effect) live in
// the preferences store.
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/data/QRowData.h"
#include "framework/services/QAudio.h"
#include "platform/audio/AudioListener.h"

namespace platform {
class GameObject;
}

namespace qelto {

class QAudioModule : public QModule {
    QTYPE(QAudioModule, QModule)
public:
    using AudioPtr = std::shared_ptr<QAudio>;
    using RowPtr = QAudio::RowPtr;

    // The players' sources and the listener go on `host`; without one, on the live entry's object, and
    // without an entry on an object of the module's own (kept across scene loads, destroyed with it).
    explicit QAudioModule(std::shared_ptr<platform::GameObject> host = nullptr);
    ~QAudioModule() override;

    // Plays the row with that id; null for an unknown id, and for an effect at its cap with no paused or
    // ready player to take.
    AudioPtr Play(int configID);
    // On the current music alone when its row has this id; otherwise on the effect players of that row or,
    // with `except`, of every other row.
    void Pause(int configID, bool except = false);
    void Resume(int configID, bool except = false);
    void Stop(int configID, bool except = false);
    // Stop, then at once (without fading) the players of that row (or of every other row) go back to the
    // idle pool.
    virtual void Clean(int configID, bool except);

    void DoUpdate() override;
    void DoDestroy() override;

    // Volumes 0..1. Setting a different value clamps it and writes it to the preferences store (not saved).
    float golbalVolume() const { return _globalVolume; }
    void SetGolbalVolume(float value);
    float music_volume() const { return _music_volume; }
    void SetMusic_volume(float value);
    float effect_volume() const { return _effect_volume; }
    void SetEffect_volume(float value);

    const AudioPtr& currentMusic() const { return _currentMusic; }
    const std::shared_ptr<platform::AudioListener>& globalListener() const { return _globalListener; }
    const std::vector<AudioPtr>& idleAudioUnitList() const { return _idleAudioUnitList; }
    const std::vector<RowPtr>& playingSoundEffectConfigList() const { return _playingSoundEffectConfigList; }
    // The players of a listed row; null when the row is not listed.
    const std::vector<AudioPtr>* PlayersOf(const AudioRowBase& row) const;
    std::shared_ptr<platform::GameObject> host() const { return _host.lock(); }

    // The cap on simultaneous players of an effect row: typeParams[0] as an integer; missing, unparsable
    // or below 1 gives 1.
    static int EffectCap(const AudioRowBase& row);

private:
    enum class Action { Pause, Resume, Stop };
    void Apply(Action action, int configID, bool except);
    void EnsureListed(const RowPtr& row);
    void Unlist(const AudioRowBase* row);
    AudioPtr TakeIdlePlayer();
    void SetVolume(float& field, float value, const char* key);

    float _globalVolume = 1;
    float _music_volume = 1;
    float _effect_volume = 1;
    std::shared_ptr<platform::AudioListener> _globalListener;
    std::vector<AudioPtr> _idleAudioUnitList;
    std::unordered_map<const AudioRowBase*, std::vector<AudioPtr>> _playingSoundEffectDict;
    std::vector<RowPtr> _playingSoundEffectConfigList;
    AudioPtr _currentMusic;

    std::weak_ptr<platform::GameObject> _host;
    std::shared_ptr<platform::GameObject> _ownHost;  // made here when there was nowhere else to go
};

}  // namespace qelto
