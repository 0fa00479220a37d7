#pragma once

#include "platform/FileLock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace ringlore {

// One app per user. The first launch locks a private folder of the user's (0700) and holds the
// lock for its life, then listens on a socket in it; a later launch fails to take the lock,
// asks the holder to show its main window and exits. A holder that is quitting says so
// instead, and the later launch waits for it to end, then starts; meanwhile it asks again now
// and then. Requests are taken from, and sent to, processes of this instance's user only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // "Ringlore/instance" in the user's runtime directory, else in the user's cache directory;
    // never a shared one such as /tmp, where another user could answer first.
    static QString defaultFolder();

    // user: whose requests count, the process's own user outside tests.
    explicit SingleInstance(QString folder = defaultFolder(), uid_t user = ::getuid(),
                            QObject* parent = nullptr);

    // False when another instance holds the lock (it was asked to show its window); true
    // otherwise: this process holds the lock and listens for later launches. Another instance
    // that is quitting is waited for, as long as it takes.
    bool claim();
    // From now on later launches are told that this instance quits: they wait for its end.
    void beginQuitting() { m_quitting = true; }

signals:
    // A later launch asks to see this instance. While it quits, once for each launch: a launch
    // that waits asks again and again.
    void showRequested();

private:
    // What the instance holding the lock answered.
    enum class Answer {
        shown,    // it shows its window
        quitting, // it quits, however long that takes
        hungUp,   // it hung up without an answer: it is ending
        none,     // nobody of this user answered
    };

    QString socketPath() const;
    // Whether this launch may go on, once an instance that was ending let go of the lock.
    bool outlastRunningInstance();
    Answer askRunningInstance();
    void readRequest();
    void answer(QLocalSocket* socket, pid_t launch);

    QString m_folder;
    uid_t m_user;
    std::optional<FileLock> m_lock;
    QLocalServer m_server;
    bool m_quitting = false;
    QSet<pid_t> m_waitingLaunches; // told that this instance quits
};

} // namespace ringlore
