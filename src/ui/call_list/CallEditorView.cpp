/*
 * Lays out a CallEditor as a sheet: the date line, a search field, a two-column person list (name
 * and first phone), a growing note field, and the caption under them. The search feeds the
 * editor's query and refills the list. Picking a row sets the editor's person id, and note edits
 * go straight to its summary. The list refills when the store's people change, and the caption
 * updates when its interactions change, so the sheet follows the account while it is open.
 */
#include "ui/call_list/CallEditorView.h"

#include "records/CloudStore.h"
#include "ui/call_list/CallEditor.h"
#include "widgets/GrowingTextEdit.h"
#include "widgets/ViewStyle.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ringlore {

namespace {

QTreeWidgetItem* personItem(const QString& name, const QString& phone, const QString& id,
                            const QPalette& palette)
{
    auto* item = new QTreeWidgetItem({name, phone});
    // Column 0 carries the person id in Qt::UserRole, which fillPersonList and personPicked read
    // back; the "No person" row carries an empty id.
    item->setData(0, Qt::UserRole, id);
    item->setFont(1, ViewStyle::caption());
    item->setForeground(1, ViewStyle::textColor(ViewStyle::TextRole::secondary, palette));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QLabel* secondaryCaption(const QString& text)
{
    QLabel* label = ViewStyle::plainLabel(text);
    label->setFont(ViewStyle::caption());
    label->setWordWrap(true);
    ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    return label;
}

// Lets the public constructor prefill the editor inside its initializer list, before the delegated
// constructor reads the headline and summary from it.
CallEditor* prefilled(CallEditor* editor)
{
    editor->prefill();
    return editor;
}

} // namespace

CallEditorView::CallEditorView(CloudStore& store, const RawCallRow& call,
                               const std::optional<CloudPerson>& suggested, QWidget* parent)
    : CallEditorView(store, prefilled(new CallEditor(store, call, suggested)), parent)
{
}

CallEditorView::CallEditorView(CloudStore& store, CallEditor* editor, QWidget* parent)
    : EditorSheet(editor, editor->headline(), 460, 12, parent), m_editor(editor),
      m_people(new QTreeWidget), m_caption(secondaryCaption(QString()))
{
    // The accessible name repeats the visible text, so screen readers announce the date and
    // length.
    QLabel* dateLine = secondaryCaption(editor->dateLine());
    dateLine->setAccessibleName(dateLine->text());

    auto* search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search person"));
    search->setAccessibleName(search->placeholderText());

    m_people->setAccessibleName(QStringLiteral("Person"));
    m_people->setColumnCount(2);
    m_people->setHeaderHidden(true);
    m_people->setRootIsDecorated(false);
    m_people->setUniformRowHeights(true);
    m_people->setFixedHeight(180);
    m_people->header()->setStretchLastSection(false);
    m_people->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_people->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* note = new GrowingTextEdit(QStringLiteral("Note about this call"), 3, 6);
    // Filled before textChanged is connected below, so the prefilled note is not sent back through
    // setSummary.
    note->setPlainText(editor->summary());

    fields()->addWidget(dateLine);
    fields()->addWidget(search);
    fields()->addWidget(m_people);
    fields()->addWidget(note);
    guardText(note);
    fields()->addWidget(m_caption);

    // The query is set before refilling, because fillPersonList reads its matches from the editor.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_editor->setQuery(query);
        fillPersonList();
    });
    connect(m_people, &QTreeWidget::itemSelectionChanged, this, &CallEditorView::personPicked);
    // The editor is the connection's context, so the connection is dropped once the editor is
    // destroyed.
    connect(note, &QPlainTextEdit::textChanged, editor,
            [editor, note] { editor->setSummary(note->toPlainText()); });
    // The list refills on a people change so that renamed, added or removed people show while the
    // sheet is open.
    connect(&store, &CloudStore::peopleChanged, this, &CallEditorView::fillPersonList);
    // The caption is redone on an interactions change because the editor's inAccount answer can
    // change, for example after a save.
    connect(&store, &CloudStore::interactionsChanged, this, &CallEditorView::updateCaption);
    fillPersonList();
    updateCaption();
    note->setFocus();
}

// "No person", then the matches; the chosen person stays chosen while not listed.
void CallEditorView::fillPersonList()
{
    // Blocks itemSelectionChanged while the list is rebuilt, so clearing and reselecting are not
    // read as the user picking a person.
    const QSignalBlocker quiet(m_people);
    m_people->clear();
    m_people->addTopLevelItem(
        personItem(QStringLiteral("No person"), QString(), QString(), palette()));
    for (const CloudPerson& person : m_editor->matches()) {
        // Only the first phone is shown in the right column; a person with no phones gets an empty
        // cell.
        const QString phone = person.phones.isEmpty() ? QString() : person.phones.first().value;
        m_people->addTopLevelItem(personItem(person.displayName(), phone, person.id, palette()));
    }
    // The row whose id equals the editor's person id becomes current. An empty person id selects
    // "No person"; an id not among the matches selects nothing, while the editor keeps the id.
    for (int i = 0; i < m_people->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_people->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == m_editor->personId()) {
            m_people->setCurrentItem(item);
            break;
        }
    }
}

void CallEditorView::personPicked()
{
    const QList<QTreeWidgetItem*> picked = m_people->selectedItems();
    // An empty selection is ignored, so losing the selection never clears the chosen person.
    if (!picked.isEmpty())
        m_editor->setPersonId(picked.first()->data(0, Qt::UserRole).toString());
}

void CallEditorView::updateCaption()
{
    // The caption text comes from the editor each time, so it switches between its create and
    // change wording as the store does.
    m_caption->setText(m_editor->caption());
    m_caption->setAccessibleName(m_caption->text());
}

} // namespace ringlore
