/*
 * Builds the sign-in screen as one fixed-width column, centred by stretches: app icon, title and
 * intro, provider buttons, a Cancel button for the browser wait, an "or" separator, the e-mail
 * form and an error line. All state lives in the owned SignInForm. Field edits feed it, buttons
 * start its flows detached, and each changed signal reruns render() to copy the form's state onto
 * the widgets. Every show refills the e-mail from settings.
 */
#include "ui/signin/SignInView.h"

#include "account/AuthClient.h"
#include "platform/RunDetached.h"
#include "platform/Settings.h"
#include "sync/SyncEngine.h"
#include "ui/UiLog.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// Unscaled width; updateColumnWidth passes it through ViewStyle::fontScaled.
constexpr int columnWidth = 340;

QLabel* roundedAppIcon(QWidget* parent)
{
    constexpr int size = 76;
    const qreal ratio = parent->devicePixelRatioF();
    // The backing pixmap is in device pixels: size 76 at ratio 2 gives 152 by 152, drawn as 76
    // logical pixels.
    QPixmap rounded(QSize(size, size) * ratio);
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 17, 17);
    // Clipping before drawing leaves the corners outside the radius-17 rectangle transparent from
    // the fill.
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, ViewStyle::appIcon(size, ratio));
    // Painting must end before the pixmap is handed to the label.
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(rounded);
    label->setFixedSize(size, size);
    label->setAccessibleName(QStringLiteral("Ringlore"));
    return label;
}

QPushButton* wideButton(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // An empty symbol gives a text-only button, as the Cancel and e-mail buttons use.
    if (!symbol.isEmpty())
        button->setIcon(Symbols::icon(symbol));
    button->setMinimumHeight(32);
    // Expanding horizontally makes every button fill the column width.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QLineEdit* field(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    // The fields have no visible labels, so the placeholder also serves as the accessible name.
    edit->setAccessibleName(placeholder);
    edit->setMinimumHeight(28);
    return edit;
}

} // namespace

QString prefilledEmail(const std::optional<QString>& storedEmail)
{
    // Returns nullopt, or any stored value without an "@", as an empty string.
    if (storedEmail && storedEmail->contains(u'@'))
        return *storedEmail;
    return QString();
}

// m_form is parented to the view, so it is deleted with it; its Services hold the engine by
// reference.
SignInView::SignInView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                       SignInForm::Action onSignedIn, QWidget* parent)
    : QWidget(parent), m_engine(engine),
      m_form(new SignInForm(SignInForm::servicesOf(engine, std::move(providers)),
                            SignInWording::signInView, std::move(onSignedIn), this))
{
    // Kept in a member so updateColumnWidth can resize it.
    m_column = new QWidget(this);
    QWidget* column = m_column;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    layout->addWidget(roundedAppIcon(column), 0, Qt::AlignHCenter);
    m_welcome = ViewStyle::plainLabel(QStringLiteral("Welcome to Ringlore"), column);
    m_welcome->setFont(ViewStyle::largeTitle());
    layout->addWidget(m_welcome, 0, Qt::AlignHCenter);
    QLabel* intro = ViewStyle::plainLabel(
        QStringLiteral("Sign in with the same account you use on your iPhone."), column);
    intro->setAlignment(Qt::AlignCenter);
    intro->setWordWrap(true);
    ViewStyle::setTextRole(intro, ViewStyle::TextRole::secondary);
    layout->addWidget(intro);

    layout->addSpacing(8);
    // buildProviderBlock asks m_form whether Apple is available, so this relies on m_form being
    // built in the initializer list.
    layout->addWidget(buildProviderBlock());
    // Outside the provider block, which is disabled while a sign-in runs.
    m_cancelGoogle = wideButton(QStringLiteral("Cancel"), QString(), column);
    // The click goes straight to the form, not through the view.
    connect(m_cancelGoogle, &QPushButton::clicked, m_form, &SignInForm::cancelGoogleSignIn);
    layout->addWidget(m_cancelGoogle);
    layout->addWidget(buildSeparator());
    layout->addWidget(buildEmailForm());

    m_message = ViewStyle::errorLabel(column, ViewStyle::callout());
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message);

    // Centred by stretches, not by alignment: an aligned item would get its size hint and
    // ignore the height its wrapped texts need at this width.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(column);
    row->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    // Connected before the first render, which sets the initial widget state because nothing emits
    // changed during construction.
    connect(m_form, &SignInForm::changed, this, &SignInView::render);
    updateColumnWidth();
    render();
}

// The column grows with the font, and is never narrower than the title.
void SignInView::updateColumnWidth()
{
    // Measured after m_welcome has its large title font.
    const int title = QFontMetrics(m_welcome->font()).horizontalAdvance(m_welcome->text());
    // For example, if the scaled width is 340 and the title measures 360, the column is 360 wide.
    m_column->setFixedWidth(std::max(ViewStyle::fontScaled(columnWidth), title));
}

QWidget* SignInView::buildProviderBlock()
{
    m_providers = new QWidget(this);
    auto* layout = new QVBoxLayout(m_providers);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Decided once while building: when Apple is unavailable there is no Apple button at all, only
    // the note.
    if (m_form->appleAvailable()) {
        QPushButton* apple = wideButton(QStringLiteral("Sign in with Apple"),
                                        QStringLiteral("apple.logo"), m_providers);
        // Black on light themes, white on dark ones: the text color as the fill.
        const QPalette palette = apple->palette();
        // The palette's roles are swapped: the window text color fills the button and the window
        // color draws its text.
        apple->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                            "border-radius: 6px; }")
                                 .arg(palette.color(QPalette::WindowText).name(),
                                      palette.color(QPalette::Window).name()));
        // runDetached starts the flow without awaiting it. With this as context, the connection
        // ends when the view is deleted.
        connect(apple, &QPushButton::clicked, this,
                [this] { runDetached(m_form->signInWithApple(), lcUi); });
        layout->addWidget(apple);
    } else {
        QLabel* note = ViewStyle::plainLabel(
            QStringLiteral("Signed up with Apple on your iPhone? Set a password in the iPhone "
                           "app (Account) or use Google."),
            m_providers);
        note->setFont(ViewStyle::caption());
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        ViewStyle::setTextRole(note, ViewStyle::TextRole::secondary);
        layout->addWidget(note);
    }
    QPushButton* google =
        wideButton(QStringLiteral("Sign in with Google"), QStringLiteral("g.circle"), m_providers);
    connect(google, &QPushButton::clicked, this,
            [this] { runDetached(m_form->signInWithGoogle(), lcUi); });
    layout->addWidget(google);
    return m_providers;
}

QWidget* SignInView::buildSeparator()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two passes produce line, "or", line: the label is added only after the first line.
    for (int i = 0; i < 2; ++i) {
        layout->addWidget(ViewStyle::separatorLine(row), 1);
        if (i == 0) {
            QLabel* orLabel = ViewStyle::plainLabel(QStringLiteral("or"), row);
            orLabel->setFont(ViewStyle::caption());
            ViewStyle::setTextRole(orLabel, ViewStyle::TextRole::secondary);
            layout->addWidget(orLabel);
        }
    }
    return row;
}

QWidget* SignInView::buildEmailForm()
{
    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_email = field(QStringLiteral("Email"), form);
    m_password = field(QStringLiteral("Password"), form);
    m_password->setEchoMode(QLineEdit::Password);
    m_emailButton = wideButton(QString(), QString(), form);
    m_emailButton->setDefault(true);
    layout->addWidget(m_email);
    layout->addWidget(m_password);
    layout->addWidget(m_emailButton);

    // textEdited fires only for user edits, not for setText, so render's updates do not feed back
    // into the form.
    connect(m_email, &QLineEdit::textEdited, m_form, &SignInForm::setEmail);
    connect(m_password, &QLineEdit::textEdited, m_form, &SignInForm::setPassword);
    // Return in the password field starts the same e-mail flow as the button.
    connect(m_password, &QLineEdit::returnPressed, this,
            [this] { runDetached(m_form->signInWithEmail(), lcUi); });
    connect(m_emailButton, &QPushButton::clicked, this,
            [this] { runDetached(m_form->signInWithEmail(), lcUi); });
    return form;
}

void SignInView::render()
{
    // Text is set only when it differs, since setText would move the cursor and clear undo while
    // the user is typing.
    if (m_email->text() != m_form->email())
        m_email->setText(m_form->email());
    if (m_password->text() != m_form->password())
        m_password->setText(m_form->password());
    // Busy disables the whole provider block; the Cancel button sits outside it and stays usable.
    m_providers->setEnabled(!m_form->busy());
    m_cancelGoogle->setVisible(m_form->waitingForBrowser());
    m_emailButton->setText(m_form->busy() ? QStringLiteral("Signing in…")
                                          : QStringLiteral("Sign in with Email"));
    m_emailButton->setEnabled(m_form->canSignInWithEmail());
    // The message line takes the form's optional message.
    ViewStyle::showLine(m_message, m_form->message());
}

void SignInView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show and replaces whatever the form held, possibly with an empty string; the
    // form's changed signal then lets render copy it into the field.
    m_form->setEmail(prefilledEmail(m_engine.settings().stringValue(AuthClient::accountEmailKey)));
    // Typing starts where it is needed: the password when the e-mail is known.
    (m_form->email().isEmpty() ? m_email : m_password)->setFocus(Qt::OtherFocusReason);
}

} // namespace ringlore
