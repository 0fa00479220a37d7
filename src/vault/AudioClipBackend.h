#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ringlore {

// One clip on the platform's audio output; dropping it stops the sound.
class AudioClip {
public:
    virtual ~AudioClip() = default;
};

// The platform's audio player, as VaultAudioPlayer uses it.
class AudioClipBackend {
public:
    virtual ~AudioClipBackend() = default;

    // Starts loading the audio file and plays it once it is known to be audio; nothing when
    // it cannot even start. `started` runs once the platform has read the file as playable
    // media (possibly before play returns); `ended` runs when the clip has played to its end
    // or cannot go on, the file turning out not to be audio included. Neither runs once the
    // clip was dropped.
    virtual std::unique_ptr<AudioClip> play(const QString& path, std::function<void()> started,
                                            std::function<void()> ended) = 0;
};

} // namespace ringlore
