#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

namespace ringlore {
class UserPresence;
}

namespace ringlore::vaultui {

// Whether the user's presence can be checked (the fingerprint unlock), as the platform last
// answered: false until it first did. The question never waits on the calling thread, and
// one is open at a time; the screens read the kept answer.
class PresenceAvailability : public QObject {
    Q_OBJECT

public:
    explicit PresenceAvailability(std::shared_ptr<UserPresence> presence,
                                  QObject* parent = nullptr);

    bool available() const { return m_available; }
    // Asks again, unless a question is open; changed() follows the answer.
    void refresh();

signals:
    void changed();

private:
    static QCoro::Task<void> ask(QPointer<PresenceAvailability> self,
                                 std::shared_ptr<UserPresence> presence);

    std::shared_ptr<UserPresence> m_presence;
    bool m_available = false;
    bool m_asking = false;
};

} // namespace ringlore::vaultui
