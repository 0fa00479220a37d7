#pragma once

#include "ui/signin/SignInForm.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ringlore {

class SyncEngine;

// What the sign-in screen puts in its e-mail field when shown: the stored account e-mail
// when it holds an "@", else nothing.
QString prefilledEmail(const std::optional<QString>& storedEmail);

// The screen the main window shows while no account is signed in.
class SignInView : public QWidget {
    Q_OBJECT

public:
    SignInView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
               SignInForm::Action onSignedIn, QWidget* parent = nullptr);

    SignInForm& form() { return *m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateColumnWidth();
    QWidget* buildProviderBlock();
    QWidget* buildSeparator();
    QWidget* buildEmailForm();
    void render();

    SyncEngine& m_engine;
    SignInForm* m_form;
    QWidget* m_column = nullptr;
    QLabel* m_welcome = nullptr;
    QWidget* m_providers = nullptr;
    QPushButton* m_cancelGoogle = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_emailButton = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace ringlore
