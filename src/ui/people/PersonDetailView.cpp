/*
 * Builds the person screen as one scrolling column: a header with badge and name, the contacts,
 * the two add buttons, an optional About section, and the m_records layout. The profile part is
 * built once from the person copy given at construction. m_records is emptied and refilled by
 * showRecords, from the store, by person id, whenever the store's interactions or commitments
 * change. Note rows re-emit their note through noteChosen, and the add buttons open editors on the
 * stored person copy.
 */
#include "ui/people/PersonDetailView.h"

#include "records/CloudStore.h"
#include "ui/common/DetailRows.h"
#include "ui/followups/FollowUpEditorView.h"
#include "ui/notes/NoteEditorView.h"
#include "ui/people/PersonDetailContent.h"
#include "widgets/InitialsBadge.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// Secondary text is word-wrapped and drawn in the secondary text colour of the style.
QLabel* secondary(const QString& text, const QFont& font)
{
    QLabel* label = ViewStyle::plainLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    return label;
}

QLabel* heading(const QString& text)
{
    return secondary(text, ViewStyle::caption());
}

QLabel* bodyText(const QString& text)
{
    QLabel* label = ViewStyle::plainLabel(text);
    label->setWordWrap(true);
    // Body text can be selected with the mouse, so values can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFont nameFont()
{
    QFont font = QApplication::font();
    // The name is 1.3 times the application font, so a 13pt font gives 16.9pt, and bold.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    return font;
}

QVBoxLayout* stack(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* contactGroup(const QString& title, const std::vector<PersonProfile::Contact>& entries)
{
    auto* group = new QWidget;
    QVBoxLayout* layout = stack(4);
    group->setLayout(layout);
    layout->addWidget(heading(title));
    for (const PersonProfile::Contact& entry : entries) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // A number or an address reads as one piece: never broken over lines.
        QLabel* value = bodyText(entry.value);
        value->setWordWrap(false);
        row->addWidget(value);
        if (entry.label)
            row->addWidget(secondary(*entry.label, ViewStyle::caption()));
        row->addStretch();
        layout->addLayout(row);
    }
    return group;
}

// A section's heading over its rows.
QWidget* section(const QString& title, const std::vector<QWidget*>& rows)
{
    auto* block = new QWidget;
    QVBoxLayout* layout = stack(8);
    block->setLayout(layout);
    layout->addWidget(heading(title));
    for (QWidget* row : rows)
        layout->addWidget(row);
    return block;
}

// Takes items from the front until the layout is empty. m_records only ever receives widgets from
// section, so each item's widget is deleted along with its item.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

PersonDetailView::PersonDetailView(CloudStore& store, const CloudPerson& person, QWidget* parent)
    : QWidget(parent), m_store(store), m_person(person), m_records(stack(16))
{
    // The profile is taken from the person copy as opened, so a later reload of the store does not
    // change the header, contacts or About text.
    const PersonProfile profile = PersonProfile::of(person);
    setWindowTitle(profile.name);

    auto* content = new QWidget;
    QVBoxLayout* layout = stack(16);
    layout->setContentsMargins(20, 20, 20, 20);
    content->setLayout(layout);
    layout->addWidget(buildHeader(profile));
    layout->addWidget(buildContacts(profile));
    layout->addWidget(buildButtons());
    if (profile.about)
        layout->addWidget(section(QStringLiteral("About"), {bodyText(*profile.about)}));
    layout->addLayout(m_records);
    layout->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls, which it scrolls to
    scroll->setWidget(content);

    auto* outer = stack(0);
    setLayout(outer);
    outer->addWidget(new PaneHeader(profile.name));
    outer->addWidget(scroll, 1);

    // Either signal rebuilds both the notes and the follow-ups sections.
    connect(&m_store, &CloudStore::interactionsChanged, this, &PersonDetailView::showRecords);
    connect(&m_store, &CloudStore::commitmentsChanged, this, &PersonDetailView::showRecords);
    showRecords();
}

QWidget* PersonDetailView::buildHeader(const PersonProfile& profile)
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new InitialsBadge(profile.name, true), 0, Qt::AlignTop);
    QVBoxLayout* names = stack(2);
    QLabel* name = ViewStyle::plainLabel(profile.name);
    name->setFont(nameFont());
    name->setWordWrap(true);
    names->addWidget(name);
    if (profile.roleLine)
        names->addWidget(secondary(*profile.roleLine, ViewStyle::callout()));
    layout->addLayout(names, 1);
    return header;
}

QWidget* PersonDetailView::buildContacts(const PersonProfile& profile)
{
    auto* contacts = new QWidget;
    QVBoxLayout* layout = stack(10);
    contacts->setLayout(layout);
    if (!profile.phones.empty())
        layout->addWidget(contactGroup(QStringLiteral("Phones"), profile.phones));
    if (!profile.emails.empty())
        layout->addWidget(contactGroup(QStringLiteral("Emails"), profile.emails));
    return contacts;
}

QWidget* PersonDetailView::buildButtons()
{
    auto* buttons = new QWidget;
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* addNote = new QPushButton(QStringLiteral("Add Note"));
    auto* addFollowUp = new QPushButton(QStringLiteral("Add Follow-up"));
    layout->addWidget(addNote);
    layout->addWidget(addFollowUp);
    layout->addStretch();
    // Each click makes a new editor parented to this view, with the person copy from construction.
    connect(addNote, &QPushButton::clicked, this,
            [this] { (new NoteEditorView(m_store, m_person, this))->open(); });
    connect(addFollowUp, &QPushButton::clicked, this,
            [this] { (new FollowUpEditorView(m_store, m_person, this))->open(); });
    return buttons;
}

void PersonDetailView::showRecords()
{
    // The old sections are removed first, so repeated store signals replace the sections instead
    // of adding duplicates.
    clear(m_records);
    const PersonRecords records = PersonRecords::of(m_person.id, m_store);
    if (records.notesHeading) {
        std::vector<QWidget*> rows;
        for (const PersonRecords::NoteRow& row : records.notes) {
            auto* button = new NoteRowButton(row.title, row.when);
            // The note is captured by value, so the signal carries that copy even after a later
            // rebuild has deleted this row.
            connect(button, &QAbstractButton::clicked, this,
                    [this, note = row.note] { emit noteChosen(note); });
            rows.push_back(button);
        }
        m_records->addWidget(section(*records.notesHeading, rows));
    }
    if (records.followUpsHeading) {
        std::vector<QWidget*> rows;
        for (const PersonRecords::FollowUpRow& row : records.followUps)
            rows.push_back(new FollowUpRowView(row.title, row.detail));
        m_records->addWidget(section(*records.followUpsHeading, rows));
    }
}

} // namespace ringlore
