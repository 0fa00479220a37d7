#pragma once

#include "ui/settings/CallReadingSettings.h"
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
    CallReadingSettings& callReading() { return m_callReading; }

    bool signedIn() const;
    // The stored account e-mail, or an em dash when none is stored.
    QString signedInAs() const;

    // The window came on screen: the e-mail field takes the stored e-mail as it is, and the
    // access probe runs.
    void refresh();
    // Forgets the session, then starts a sync cycle that shows the signed-out state.
    void signOut();

private:
    SyncEngine& m_engine;
    SignInForm m_form;
    CallReadingSettings m_callReading;
};

} // namespace ringlore
