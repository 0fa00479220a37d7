/*
 * Declares the Settings window's content widget. The constructor creates the widgets and render()
 * repaints them from the model. The model is a child of the view, and every widget pointer belongs
 * to a Qt parent.
 */
#pragma once

#include "ui/settings/SettingsModel.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace ringlore {

class SyncEngine;

// The Settings window's content: Account, Call Reading and Access tabs.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                 QWidget* parent = nullptr);

    // For callers that need the model outside the view.
    SettingsModel& model() { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAccountTab();
    QWidget* buildSignedOutForm();
    QWidget* buildSignedInForm();
    QWidget* buildCallReadingTab();
    QWidget* buildAccessTab();
    void render();

    SettingsModel* m_model;
    QStackedWidget* m_accountPages = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_signIn = nullptr;
    // Stays null when Sign in with Apple is not offered.
    QPushButton* m_apple = nullptr;
    QPushButton* m_google = nullptr;
    QPushButton* m_cancelGoogle = nullptr;
    QLabel* m_signedInAs = nullptr;
    QLabel* m_message = nullptr;
    QCheckBox* m_readIncoming = nullptr;
    QCheckBox* m_readOutgoing = nullptr;
    QLabel* m_accessValue = nullptr;
    QLabel* m_accessCaption = nullptr;
};

} // namespace ringlore
