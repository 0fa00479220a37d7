/*
 * Builds the Settings window as Account, Call Reading and Access tabs over a SettingsModel.
 * render() pulls the whole state from the sign-in form, the call-reading settings and the engine,
 * and writes it to every widget. It runs on form changes, on four engine signals, on token changes
 * and on each show. Widgets report user input back through signals that this repainting cannot
 * trigger: textEdited for the line edits, and blocked signals for the checkboxes.
 */
#include "ui/settings/SettingsView.h"

#include "account/AuthClient.h"
#include "platform/RunDetached.h"
#include "sync/SyncEngine.h"
#include "ui/UiLog.h"
#include "ui/settings/FullDiskAccess.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// Small, wrapped text in the secondary colour, for the explanations under controls.
QLabel* captionLabel(const QString& text, QWidget* parent)
{
    QLabel* label = ViewStyle::plainLabel(text, parent);
    label->setFont(ViewStyle::caption());
    label->setWordWrap(true);
    ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    return label;
}

// Installs the layout on page. AllNonFixedFieldsGrow stretches every field across the full width.
QFormLayout* groupedForm(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setContentsMargins(20, 20, 20, 20);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

SettingsView::SettingsView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                           QWidget* parent)
    : QWidget(parent), m_model(new SettingsModel(engine, std::move(providers), this))
{
    auto* tabs = new QTabWidget(this);
    tabs->addTab(buildAccountTab(), Symbols::icon(QStringLiteral("person.crop.circle")),
                 QStringLiteral("Account"));
    tabs->addTab(buildCallReadingTab(), Symbols::icon(QStringLiteral("phone")),
                 QStringLiteral("Call Reading"));
    tabs->addTab(buildAccessTab(), Symbols::icon(QStringLiteral("lock.shield")),
                 QStringLiteral("Access"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    // Any form change, such as busy, a message or the browser wait, repaints the window.
    connect(&m_model->form(), &SignInForm::changed, this, &SettingsView::render);
    for (auto signal : {&SyncEngine::statusChanged, &SyncEngine::accessOKChanged,
                        &SyncEngine::readIncomingChanged, &SyncEngine::readOutgoingChanged})
        connect(&engine, signal, this, &SettingsView::render);
    // Signing in or out switches the Account tab's page.
    connect(&engine.auth(), &AuthClient::tokensChanged, this, &SettingsView::render);
    render();
}

QWidget* SettingsView::buildAccountTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order matters: render() shows index 0 when signed out and index 1 when signed in.
    m_accountPages = new QStackedWidget(page);
    m_accountPages->addWidget(buildSignedOutForm());
    m_accountPages->addWidget(buildSignedInForm());
    layout->addWidget(m_accountPages);
    m_message = ViewStyle::plainLabel(QString(), page);
    m_message->setFont(ViewStyle::caption());
    m_message->setWordWrap(true);
    m_message->setContentsMargins(20, 0, 20, 12);
    ViewStyle::setTextRole(m_message, ViewStyle::TextRole::error);
    layout->addWidget(m_message);
    return page;
}

QWidget* SettingsView::buildSignedOutForm()
{
    auto* page = new QWidget(this);
    QFormLayout* form = groupedForm(page);
    SignInForm& signIn = m_model->form();

    m_email = new QLineEdit(page);
    m_email->setAccessibleName(QStringLiteral("Email"));
    m_password = new QLineEdit(page);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Password"));
    form->addRow(QStringLiteral("Email"), m_email);
    form->addRow(QStringLiteral("Password"), m_password);
    // textEdited reports only typing, so render()'s setText() does not loop back into the form.
    connect(m_email, &QLineEdit::textEdited, &signIn, &SignInForm::setEmail);
    connect(m_password, &QLineEdit::textEdited, &signIn, &SignInForm::setPassword);

    m_signIn = new QPushButton(page);
    // The busy flag in the form blocks a second start while this task runs.
    connect(m_signIn, &QPushButton::clicked, this,
            [this] { runDetached(m_model->form().signInWithEmail(), lcUi); });
    form->addRow(m_signIn);
    // The Apple button exists only when the providers offer it. Otherwise m_apple stays null, and
    // render() checks for that.
    if (signIn.appleAvailable()) {
        m_apple = new QPushButton(QStringLiteral("Sign in with Apple"), page);
        connect(m_apple, &QPushButton::clicked, this,
                [this] { runDetached(m_model->form().signInWithApple(), lcUi); });
        form->addRow(m_apple);
    }
    m_google = new QPushButton(QStringLiteral("Sign in with Google"), page);
    connect(m_google, &QPushButton::clicked, this,
            [this] { runDetached(m_model->form().signInWithGoogle(), lcUi); });
    form->addRow(m_google);
    // Shown only while the browser flow waits. See render().
    m_cancelGoogle = new QPushButton(QStringLiteral("Cancel"), page);
    connect(m_cancelGoogle, &QPushButton::clicked, &signIn, &SignInForm::cancelGoogleSignIn);
    form->addRow(m_cancelGoogle);
    return page;
}

QWidget* SettingsView::buildSignedInForm()
{
    auto* page = new QWidget(this);
    QFormLayout* form = groupedForm(page);
    m_signedInAs = ViewStyle::plainLabel(QString(), page);
    m_signedInAs->setAccessibleName(QStringLiteral("Signed in as"));
    form->addRow(QStringLiteral("Signed in as"), m_signedInAs);
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), page);
    ViewStyle::setTextRole(signOut, ViewStyle::TextRole::error);
    connect(signOut, &QPushButton::clicked, m_model, &SettingsModel::signOut);
    form->addRow(signOut);
    return page;
}

QWidget* SettingsView::buildCallReadingTab()
{
    auto* page = new QWidget(this);
    QFormLayout* form = groupedForm(page);
    m_readIncoming = new QCheckBox(QStringLiteral("Read incoming calls"), page);
    m_readOutgoing = new QCheckBox(QStringLiteral("Read outgoing calls"), page);
    CallReadingSettings& reading = m_model->callReading();
    // toggled also fires on setChecked(), so render() blocks these signals while it writes them.
    connect(m_readIncoming, &QCheckBox::toggled, this,
            [&reading](bool on) { reading.setReadIncoming(on); });
    connect(m_readOutgoing, &QCheckBox::toggled, this,
            [&reading](bool on) { reading.setReadOutgoing(on); });
    form->addRow(m_readIncoming);
    form->addRow(m_readOutgoing);
    form->addRow(captionLabel(QStringLiteral("Only cellular calls from your iPhone (synced via "
                                             "iCloud) are read. FaceTime and WhatsApp are not "
                                             "included."),
                              page));
    return page;
}

QWidget* SettingsView::buildAccessTab()
{
    auto* page = new QWidget(this);
    QFormLayout* form = groupedForm(page);
    m_accessValue = ViewStyle::plainLabel(QString(), page);
    m_accessValue->setAccessibleName(QStringLiteral("Call history access"));
    m_accessValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Call history access"), m_accessValue);
    m_accessCaption = captionLabel(QString(), page);
    form->addRow(m_accessCaption);

    auto* buttons = new QWidget(page);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* recheck = new QPushButton(QStringLiteral("Re-check"), buttons);
    auto* open = new QPushButton(FullDiskAccess::openSettingsLabel(), buttons);
    connect(recheck, &QPushButton::clicked, this,
            [this] { runDetached(m_model->callReading().recheckAccess(), lcUi); });
    connect(open, &QPushButton::clicked, this, [this] { FullDiskAccess::openSettings(this); });
    row->addWidget(recheck);
    row->addWidget(open);
    row->addStretch();
    form->addRow(buttons);
    return page;
}

void SettingsView::render()
{
    SignInForm& form = m_model->form();
    m_accountPages->setCurrentIndex(m_model->signedIn() ? 1 : 0);
    // Compared first because setText() moves the cursor to the end. Skipping equal text keeps
    // typing undisturbed.
    if (m_email->text() != form.email())
        m_email->setText(form.email());
    // This is how the form's cleared password reaches the field after a successful sign-in.
    if (m_password->text() != form.password())
        m_password->setText(form.password());
    m_signIn->setText(form.busy() ? QStringLiteral("Signing in…") : QStringLiteral("Sign In"));
    // False while busy, or while either field is empty.
    m_signIn->setEnabled(form.canSignInWithEmail());
    if (m_apple)
        m_apple->setEnabled(!form.busy());
    m_google->setEnabled(!form.busy());
    m_cancelGoogle->setVisible(form.waitingForBrowser());
    m_signedInAs->setText(m_model->signedInAs());
    m_message->setText(form.message().value_or(QString()));
    m_message->setVisible(form.message().has_value());

    // The blockers last until render() returns and cover both setChecked() calls.
    const QSignalBlocker incoming(m_readIncoming);
    const QSignalBlocker outgoing(m_readOutgoing);
    const CallReadingSettings& reading = m_model->callReading();
    m_readIncoming->setChecked(reading.readIncoming());
    m_readOutgoing->setChecked(reading.readOutgoing());
    m_accessValue->setText(reading.accessValue());
    m_accessCaption->setText(reading.accessCaption());
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // refresh() overwrites the e-mail field with the stored e-mail each time the window is shown,
    // and starts the access probe.
    m_model->refresh();
    render();
}

} // namespace ringlore
