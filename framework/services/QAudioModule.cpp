/*
 * Plays sheet rows by id, sharing players between them and keeping the three volume settings. Play
 * sends a row of sound type 1 to an effect player from the idle pool, up to the row's cap, and any
 * other type to the single music player. The row list and the player dictionary describe the same
 * rows and must change together. DoUpdate collects effect players that have fallen asleep, resets
 * them and returns them to the pool, so a player must sit either under its row or in the pool.
 * Players read the volumes back through a weak pointer.
 */
#include "framework/services/QAudioModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "framework/core/EPrefsKey.h"
#include "framework/core/QEntry.h"
#include "framework/core/QPlatform.h"
#include "framework/data/QSheetRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace qelto {

namespace {

float ReadVolume(EPrefsKey key) {
    // A missing key reads as full volume.
    float v = QPlatform::Prefs().GetFloat(PrefsKey(key), 1.0f);
    // A broken store value must not silence or overdrive everything.
    if (!std::isfinite(v)) return 1.0f;
    // The finite check has to come first, since clamp does not catch NaN. A stored 1.7 becomes 1.
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

QAudioModule::QAudioModule(std::shared_ptr<platform::GameObject> host) {
    _globalVolume = ReadVolume(EPrefsKey::Global_volume);
    _music_volume = ReadVolume(EPrefsKey::Music_volume);
    _effect_volume = ReadVolume(EPrefsKey::Effect_volume);

    // The host is the given object, else the entry's object, else one made here. Only the last is
    // stored in _ownHost, which marks it as this module's to destroy.
    if (!platform::Alive(host)) {
        if (auto* entry = QEntry::instance(); entry && platform::Alive(entry->gameObject()))
            host = entry->gameObject()->Self();
    }
    if (!platform::Alive(host)) {
        _ownHost = platform::GameObject::Create("QAudioModule");
        // Keeps the created object across scene loads, so the players' sources on it survive.
        platform::GameObject::DontDestroyOnLoad(_ownHost.get());
        host = _ownHost;
    }
    _host = host;
    // A listener already on the host is reused, and one is added only where there is none.
    if (auto* listener = host->GetComponent<platform::AudioListener>())
        _globalListener = std::static_pointer_cast<platform::AudioListener>(listener->shared_from_this());
    else
        _globalListener = host->AddComponent<platform::AudioListener>();
}

QAudioModule::~QAudioModule() = default;

// How many players a row may have at once, from its first type parameter. " +3 " gives 3; an empty
// text, "0", "-2", "3x" or a number too large for int gives 1.
int QAudioModule::EffectCap(const AudioRowBase& row) {
    if (row.typeParams.empty()) return 1;
    const std::string& text = row.typeParams[0];
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return 1;
    int value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Requiring the parse to end at the last character rejects trailing text such as the x in
    // "3x".
    if (ec != std::errc() || ptr != last || value < 1) return 1;
    return value;
}

// Null means the row is not listed, while a listed row may have an empty vector. The pointer leads
// into the dictionary and must not be kept once the row is unlisted.
const std::vector<QAudioModule::AudioPtr>* QAudioModule::PlayersOf(const AudioRowBase& row) const {
    auto it = _playingSoundEffectDict.find(&row);
    return it == _playingSoundEffectDict.end() ? nullptr : &it->second;
}

void QAudioModule::EnsureListed(const RowPtr& row) {
    // The dictionary is keyed by the row's bare address; the shared pointer in the list keeps that
    // row alive. The list grows only when the key was new, so a row stands in it once.
    if (_playingSoundEffectDict.try_emplace(row.get()).second) _playingSoundEffectConfigList.push_back(row);
}

// The row is used only as an address here, never read, because erasing the list entry may release
// it.
void QAudioModule::Unlist(const AudioRowBase* row) {
    _playingSoundEffectDict.erase(row);
    auto& list = _playingSoundEffectConfigList;
    list.erase(std::remove_if(list.begin(), list.end(), [row](const RowPtr& r) { return r.get() == row; }),
               list.end());
}

QAudioModule::AudioPtr QAudioModule::TakeIdlePlayer() {
    if (!_idleAudioUnitList.empty()) {
        // The player idle longest is taken first. Pooled players have been reset, so they carry no
        // row or clip.
        auto audio = _idleAudioUnitList.front();
        _idleAudioUnitList.erase(_idleAudioUnitList.begin());
        return audio;
    }
    auto host = _host.lock();
    // The weak owner avoids a cycle, since the module holds its players. If the host is gone the
    // player is made without a source and stays silent.
    return std::make_shared<QAudio>(host.get(), std::weak_ptr<QAudioModule>(SharedAs<QAudioModule>()));
}

// Null can mean a destroyed module, an unknown id, or an effect whose players are all busy at the
// cap. A returned player may still be loading, or asleep because its chance failed.
QAudioModule::AudioPtr QAudioModule::Play(int configID) {
    if (isDestroyed()) return nullptr;
    std::shared_ptr<const AudioRowBase> row = QSheetRegistry::RowData<AudioRowBase>(configID);
    if (!row) return nullptr;
    EnsureListed(row);

    // There is one music player, so a different row replaces the current music at once, through
    // the Reset in AttachClip.
    if (row->soundType != 1) {
        if (!_currentMusic) {
            auto host = _host.lock();
            _currentMusic =
                std::make_shared<QAudio>(host.get(), std::weak_ptr<QAudioModule>(SharedAs<QAudioModule>()));
            AddToDirveList(_currentMusic);
        }
        _currentMusic->AttachClip(row);
        return _currentMusic;
    }

    auto& players = _playingSoundEffectDict[row.get()];
    // Every player under the row counts, whatever its state, until DoUpdate sweeps it. With a cap
    // of 3 the fourth Play gets no new player.
    if (static_cast<int>(players.size()) < EffectCap(*row)) {
        auto audio = TakeIdlePlayer();
        players.push_back(audio);
        AddToDirveList(audio);
        audio->AttachClip(row);
        return audio;
    }
    // At the cap the first player that is paused, or loaded but not started, is put to use. Sounds
    // already playing are not restarted.
    for (const auto& audio : players) {
        if (audio->state() == EAudioState::Pausing) {
            audio->Resume();
            return audio;
        }
        if (audio->state() == EAudioState::Ready) {
            audio->Play(true);
            return audio;
        }
    }
    return nullptr;
}

void QAudioModule::Apply(Action action, int configID, bool except) {
    auto act = [action](QAudio& audio) {
        switch (action) {
            case Action::Pause:
                audio.Pause();
                break;
            case Action::Resume:
                audio.Resume();
                break;
            case Action::Stop:
                audio.Stop();
                break;
        }
    };
    if (_currentMusic && _currentMusic->config() && _currentMusic->config()->key == configID) {
        act(*_currentMusic);
        return;
    }
    // A copy: nothing here changes the lists, but a player's calls must not be able to invalidate them.
    const auto rows = _playingSoundEffectConfigList;
    for (const auto& row : rows) {
        // With except false this skips rows whose key differs from configID; with except true it
        // skips the row that has it.
        if ((row->key == configID) == except) continue;
        auto it = _playingSoundEffectDict.find(row.get());
        if (it == _playingSoundEffectDict.end()) continue;
        // Holding copies of the shared pointers keeps each player alive while it is called.
        const auto players = it->second;
        for (const auto& audio : players) act(*audio);
    }
}

void QAudioModule::Pause(int configID, bool except) {
    Apply(Action::Pause, configID, except);
}

void QAudioModule::Resume(int configID, bool except) {
    Apply(Action::Resume, configID, except);
}

void QAudioModule::Stop(int configID, bool except) {
    Apply(Action::Stop, configID, except);
}

void QAudioModule::Clean(int configID, bool except) {
    // The effect players are reset right below, so the fade this begins is heard only on the music
    // player, which Clean itself does not reset.
    Stop(configID, except);
    // Unlist removes entries from the member list during the loop. The copy keeps the iteration
    // valid and the rows alive while their addresses are used.
    const auto rows = _playingSoundEffectConfigList;
    for (const auto& row : rows) {
        if ((row->key == configID) == except) continue;
        auto it = _playingSoundEffectDict.find(row.get());
        if (it != _playingSoundEffectDict.end()) {
            const auto players = std::move(it->second);
            for (const auto& audio : players) {
                // Reset comes before pooling, so that the clip's use is returned now and not when
                // the player is next taken.
                audio->Reset();
                _idleAudioUnitList.push_back(audio);
            }
            // Removal takes a vector of the base pointer type, so the whole row is handed over in
            // one call.
            std::vector<QLogic::Ptr> logics(players.begin(), players.end());
            if (!logics.empty()) RemoveFromDirveList(logics);
        }
        Unlist(row.get());
    }
}

void QAudioModule::DoUpdate() {
    QModule::DoUpdate();
    // The sweep: sleeping players go back to the pool; a row left without players is forgotten.
    for (std::size_t r = 0; r < _playingSoundEffectConfigList.size();) {
        auto it = _playingSoundEffectDict.find(_playingSoundEffectConfigList[r].get());
        if (it == _playingSoundEffectDict.end() || it->second.empty()) {
            // A row whose player vector is already empty is passed over, not dropped; dropping
            // needs a player removed in this pass.
            ++r;
            continue;
        }
        auto& players = it->second;
        bool removed = false;
        for (std::size_t i = 0; i < players.size();) {
            if (players[i]->state() != EAudioState::Sleeping) {
                ++i;
                continue;
            }
            // The local pointer keeps the player alive after its slot is erased. The index stays
            // put, because the next player has moved into that slot.
            auto audio = players[i];
            players.erase(players.begin() + static_cast<std::ptrdiff_t>(i));
            audio->Reset();
            _idleAudioUnitList.push_back(audio);
            RemoveFromDirveList(audio);
            removed = true;
        }
        if (removed && players.empty()) {
            _playingSoundEffectDict.erase(it);
            // Both containers lose the row together. The index r is not raised, as it now points
            // at the following row.
            _playingSoundEffectConfigList.erase(_playingSoundEffectConfigList.begin() +
                                                static_cast<std::ptrdiff_t>(r));
            continue;
        }
        ++r;
    }
    if (_currentMusic && _currentMusic->state() == EAudioState::Sleeping) {
        RemoveFromDirveList(_currentMusic);
        _currentMusic = nullptr;
    }
}

void QAudioModule::DoDestroy() {
    if (!isDestroyed()) {
        // Key 0 with except set empties the rows with any other key into the pool, which is
        // destroyed next. Players of a row keyed 0 remain in the dictionary, so the loop after
        // that destroys them.
        Clean(0, true);
        for (auto& audio : _idleAudioUnitList)
            if (!audio->isDestroyed()) audio->DoDestroy();
        for (auto& [row, players] : _playingSoundEffectDict)
            for (auto& audio : players)
                if (!audio->isDestroyed()) audio->DoDestroy();
        _idleAudioUnitList.clear();
        _playingSoundEffectDict.clear();
        _playingSoundEffectConfigList.clear();
        if (_currentMusic) {
            if (!_currentMusic->isDestroyed()) _currentMusic->DoDestroy();
            _currentMusic = nullptr;
        }
        // This comes after the players, which remove their sources from the host. A borrowed host
        // is left alone.
        if (_ownHost) {
            platform::GameObject::DestroyImmediate(_ownHost);
            _ownHost = nullptr;
        }
    }
    QModule::DoDestroy();
}

// Sets one volume and stores it. Playing sounds follow at their next update, because they
// recompute their target from the module each time.
void QAudioModule::SetVolume(float& field, float value, const char* key) {
    // NaN is refused here because the clamp below would let it through into the field and the
    // store.
    if (std::isnan(value)) {
        platform::Log::Warning(std::string("QAudioModule: ") + key + " NaN ignored");
        return;
    }
    if (value == field) return;
    // Values out of range are accepted and limited: 1.5 is kept and stored as 1, −0.2 as 0.
    field = std::clamp(value, 0.0f, 1.0f);
    QPlatform::Prefs().SetFloat(key, field);
}

void QAudioModule::SetGolbalVolume(float value) {
    SetVolume(_globalVolume, value, PrefsKeyName(EPrefsKey::Global_volume));
}

void QAudioModule::SetMusic_volume(float value) {
    SetVolume(_music_volume, value, PrefsKeyName(EPrefsKey::Music_volume));
}

void QAudioModule::SetEffect_volume(float value) {
    SetVolume(_effect_volume, value, PrefsKeyName(EPrefsKey::Effect_volume));
}

}  // namespace qelto
