#pragma once

#include <QObject>
#include <vector>

class QSocketNotifier;

namespace ringlore {

// SIGTERM (the session's end), SIGINT (Ctrl+C in a terminal) and SIGHUP (its terminal closed)
// as a Qt signal on the main thread, where the program can end as it ends at the user's word.
// The handler only writes the signal's number to a socket the event loop watches: nothing
// else is safe in it. SIGINT and SIGHUP ignored when the program started stay ignored. One
// object at a time; the signals it took have their default handlers again after it.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    void readSignals();

    int m_fds[2] = {-1, -1};  // written by the handler, read on the main thread
    std::vector<int> m_taken; // the signals handled here
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace ringlore
