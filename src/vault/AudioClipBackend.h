#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ringlore {

// One clip playing on the platform's audio output; dropping it stops the sound.
class AudioClip {
public:
    virtual ~AudioClip() = default;
};

// The platform's audio player, as VaultAudioPlayer uses it.
class AudioClipBackend {
public:
    virtual ~AudioClipBackend() = default;

    // Starts playing the audio file; nothing when it cannot. `ended` runs when the clip has
    // played to its end or cannot go on, and never once the clip was dropped.
    virtual std::unique_ptr<AudioClip> play(const QString& path, std::function<void()> ended) = 0;
};

} // namespace ringlore
