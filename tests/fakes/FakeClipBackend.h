#pragma once

#include "vault/AudioClipBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <deque>
#include <functional>
#include <memory>

namespace ringlore::test {

// A platform player that plays nothing: it records what it was asked and lets the test end
// a clip, as the platform does at the end of the audio.
class FakeClipBackend : public AudioClipBackend {
public:
    struct Clip {
        QString path;
        QByteArray bytesAtStart;
        int filesAtStart = 0;
        std::function<void()> started;
        std::function<void()> ended;
        bool dropped = false;
    };

    class Playing : public AudioClip {
    public:
        explicit Playing(Clip& clip) : m_clip(clip) {}
        ~Playing() override { m_clip.dropped = true; }

    private:
        Clip& m_clip;
    };

    explicit FakeClipBackend(QString runtimeDir) : m_runtimeDir(std::move(runtimeDir)) {}

    std::unique_ptr<AudioClip> play(const QString& path, std::function<void()> started,
                                    std::function<void()> ended) override
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        clips->push_back(
            {path, file.readAll(), filesUnder(m_runtimeDir), std::move(started), std::move(ended)});
        if (!starts)
            return nullptr;
        if (readsAsAudio)
            clips->back().started();
        return std::make_unique<Playing>(clips->back());
    }

    static int filesUnder(const QString& dir)
    {
        int count = 0;
        for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++count;
        return count;
    }

    // Shared with the test, so that it outlives the player that owns the backend.
    std::shared_ptr<std::deque<Clip>> clips = std::make_shared<std::deque<Clip>>();
    bool starts = true;       // play returns a clip
    bool readsAsAudio = true; // and the platform reads the file as audio at once

private:
    QString m_runtimeDir;
};

// A platform player that plays nothing; the clips start at once and stay "playing" until
// stopped.
class SilentClipBackend : public AudioClipBackend {
public:
    std::unique_ptr<AudioClip> play(const QString&, std::function<void()> started,
                                    std::function<void()>) override
    {
        ++this->started;
        started();
        return std::make_unique<AudioClip>();
    }
    int started = 0;
};

} // namespace ringlore::test
