#pragma once

#include "vault/AudioClipBackend.h"

namespace ringlore {

// Qt Multimedia over GStreamer: a QMediaPlayer with its own QAudioOutput per clip.
class QtAudioClipBackend : public AudioClipBackend {
public:
    // Chooses the GStreamer backend of Qt Multimedia unless QT_MEDIA_BACKEND says otherwise;
    // it must be made before anything else uses Qt Multimedia.
    QtAudioClipBackend();

    std::unique_ptr<AudioClip> play(const QString& path, std::function<void()> started,
                                    std::function<void()> ended) override;
};

} // namespace ringlore
