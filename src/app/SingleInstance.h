#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace ringlore {

// One app per user: the first launch listens on a local socket; a later launch asks it to
// show its main window and then exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // A socket in the user's runtime directory.
    static QString defaultName();

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);

    // False when another instance answered and was asked to show its window; true
    // otherwise (this process now listens for later launches).
    bool claim();

signals:
    void showRequested();

private:
    bool askRunningInstance();
    void readRequest();

    QString m_name;
    QLocalServer m_server;
};

} // namespace ringlore
