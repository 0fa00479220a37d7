#pragma once

#include "ui/signin/SignInForm.h"

#include <QObject>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace ringlore {

class SyncEngine;

// The Settings window's logic: its sign-in form (its own wording, no follow-up action),
// sign-out, the two call-reading switches and the call history access row.
class SettingsModel : public QObject {
    Q_OBJECT

public:
    SettingsModel(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                  QObject* parent = nullptr);

    SyncEngine& engine() const { return m_engine; }
    SignInForm& form() { return m_form; }

    bool signedIn() const;
    // The stored account e-mail, or an em dash when none is stored.
    QString signedInAs() const;

    bool readIncoming() const;
    void setReadIncoming(bool on);
    bool readOutgoing() const;
    void setReadOutgoing(bool on);

    QString accessValue() const;   // "Readable" / "Not readable"
    QString accessCaption() const; // what access means, or how to grant it

    // The window came on screen: the e-mail field takes the stored e-mail as it is, and the
    // access probe runs.
    void refresh();
    QCoro::Task<void> recheckAccess(); // the probe runs off the GUI thread
    // Forgets the session, then starts a sync cycle that shows the signed-out state.
    void signOut();

private:
    SyncEngine& m_engine;
    SignInForm m_form;
};

} // namespace ringlore
