/*
 * Builds the Profile pane's widgets: a header with the account name, a "Your data" section of
 * counts with a load error line, and a Sign Out button wired to the model's signOut. The pane
 * keeps only label pointers. render pulls every text from AccountPaneModel and runs at
 * construction, on each model changed signal and on each showing.
 */
#include "ui/account/AccountPane.h"

#include "ui/account/AccountPaneModel.h"
#include "ui/common/SidebarItem.h"
#include "widgets/Colors.h"
#include "widgets/FormSection.h"
#include "widgets/PaneHeader.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore {

AccountPane::AccountPane(SyncEngine& engine, CloudStore& store, QWidget* parent)
    : QWidget(parent), m_model(new AccountPaneModel(engine, store, this))
{
    auto* signOutSection = new FormSection({}, this);
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), signOutSection);
    ViewStyle::setTextRole(signOut, ViewStyle::TextRole::error);
    connect(signOut, &QPushButton::clicked, m_model, &AccountPaneModel::signOut);
    signOutSection->addControlRow({signOut});

    // Content sits in its own margined layout under a margin-free outer layout, so the pane header
    // spans the full width.
    auto* content = new QVBoxLayout;
    content->setContentsMargins(20, 4, 20, 20);
    content->setSpacing(14);
    // buildHeader and buildDataSection assign the label members that render dereferences, so they
    // must run before the render call below.
    content->addWidget(buildHeader());
    content->addWidget(buildDataSection());
    content->addWidget(signOutSection);
    content->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(AccountPaneModel::title(), this));
    // Stretch factor 1 gives the content all height left under the header, and its trailing
    // stretch keeps the sections at the top.
    layout->addLayout(content, 1);

    connect(m_model, &AccountPaneModel::changed, this, &AccountPane::render);
    render();
}

QWidget* AccountPane::buildHeader()
{
    auto* section = new FormSection({}, this);
    auto* row = new QWidget(section);
    auto* icon = new QLabel(row);
    icon->setPixmap(Symbols::tinted(QStringLiteral("person.crop.circle.fill"), accentBlue(), 52,
                                    devicePixelRatioF()));
    m_name = ViewStyle::plainLabel({}, row);
    QFont font = ViewStyle::title3();
    font.setBold(true);
    m_name->setFont(font);
    m_name->setAccessibleName(QStringLiteral("Account"));
    QLabel* caption = ViewStyle::plainLabel(AccountPaneModel::accountCaption(), row);
    caption->setFont(ViewStyle::callout());
    ViewStyle::setTextRole(caption, ViewStyle::TextRole::secondary);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addWidget(m_name);
    lines->addWidget(caption);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(14);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(lines, 1);
    // addRow with a single widget makes the row span both form columns.
    section->form()->addRow(row);
    return section;
}

QWidget* AccountPane::buildDataSection()
{
    auto* section = new FormSection(QStringLiteral("Your data"), this);
    m_people = section->addValueRow(QStringLiteral("People"));
    m_notes = section->addValueRow(QStringLiteral("Notes"));
    m_openFollowUps = section->addValueRow(QStringLiteral("Open follow-ups"));
    m_lastRefreshed = section->addValueRow(QStringLiteral("Last refreshed"));
    // The error label shares the counts' form, spans both columns and is visible only while the
    // store reports an error.
    m_error = ViewStyle::plainLabel({}, section);
    m_error->setFont(ViewStyle::caption());
    m_error->setWordWrap(true);
    m_error->setAccessibleName(QStringLiteral("Load error"));
    ViewStyle::setTextRole(m_error, ViewStyle::TextRole::error);
    section->form()->addRow(m_error);
    return section;
}

void AccountPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render(); // the account name is read afresh at each showing
}

void AccountPane::render()
{
    m_name->setText(m_model->accountName());
    m_people->setText(m_model->peopleCount());
    m_notes->setText(m_model->notesCount());
    m_openFollowUps->setText(m_model->openFollowUpsCount());
    m_lastRefreshed->setText(m_model->lastRefreshed());
    // value_or clears old text once the error is gone; visibility follows has_value, so an error
    // with empty text still shows the label.
    m_error->setText(m_model->error().value_or(QString()));
    m_error->setVisible(m_model->error().has_value());
}

} // namespace ringlore
