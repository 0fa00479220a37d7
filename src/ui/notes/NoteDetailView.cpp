/*
 * Builds the read-only note screen: a header, the person's name, the detail rows, a divider, then
 * the texts in a scroll area. The texts are laid out once, from the interaction copied at
 * construction. The name and rows are rebuilt by render, which runs at construction and again each
 * time the store publishes people. All labels wrap words and can be selected with the mouse.
 */
#include "ui/notes/NoteDetailView.h"

#include "records/CloudStore.h"
#include "ui/notes/NoteDetailContent.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// A fixed width for the row labels, so the values line up in one column.
constexpr int labelWidth = 70;

QLabel* wrappedLabel(const QString& text, const QFont& font, bool secondary)
{
    QLabel* label = ViewStyle::plainLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Secondary text gets the quieter text role as well as its font.
    if (secondary)
        ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    return label;
}

QWidget* detailRow(const NoteDetailContent::Row& row)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* label = wrappedLabel(row.label, ViewStyle::caption(), true);
    label->setFixedWidth(labelWidth);
    QLabel* value = wrappedLabel(row.value, ViewStyle::callout(), false);
    // A screen reader names the value after its row, for example "Number".
    value->setAccessibleName(row.label);
    layout->addWidget(label, 0, Qt::AlignTop);
    // Stretch 1 gives the value all the width left beside the fixed label, and top alignment keeps
    // a one-line label level with a wrapped value.
    layout->addWidget(value, 1, Qt::AlignTop);
    return widget;
}

// A vertical layout with no margins; callers set outer margins where they need them.
QVBoxLayout* stack(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void clear(QLayout* layout)
{
    // Takes items from the front until none are left, deleting each widget with its item;
    // detailRow adds nothing but widgets here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

NoteDetailView::NoteDetailView(CloudStore& store, const CloudInteraction& note, QWidget* parent)
    : QWidget(parent), m_store(store), m_note(note),
      m_person(wrappedLabel(QString(), ViewStyle::headline(), false)), m_rows(stack(4))
{
    setWindowTitle(QStringLiteral("Note"));
    m_person->setAccessibleName(QStringLiteral("Person"));

    auto* textBlock = new QWidget;
    QVBoxLayout* texts = stack(12);
    textBlock->setLayout(texts);
    // Texts depend only on the interaction, so they are built once here; render uses only the name
    // and rows.
    for (const NoteDetailContent::Text& text : NoteDetailContent::of(note, store).texts)
        texts->addWidget(wrappedLabel(text.text,
                                      text.secondary ? ViewStyle::callout() : QApplication::font(),
                                      text.secondary));
    // The stretch keeps the texts at the top when they are shorter than the scroll area.
    texts->addStretch();
    auto* scroll = new QScrollArea;
    // Resizable, so the text block follows the scroll area's width and the labels wrap instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(textBlock);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    QVBoxLayout* content = stack(14);
    content->setContentsMargins(20, 20, 20, 20);
    content->addWidget(m_person);
    content->addLayout(m_rows);
    content->addWidget(divider);
    // Stretch 1 gives the scroll area all the spare height.
    content->addWidget(scroll, 1);

    QVBoxLayout* outer = stack(0);
    setLayout(outer);
    // Takes the window title set above, so the header reads "Note".
    outer->addWidget(new PaneHeader(windowTitle()));
    outer->addLayout(content, 1);

    // Only people changes are followed; the interaction itself is the copy held in m_note.
    connect(&m_store, &CloudStore::peopleChanged, this, &NoteDetailView::render);
    render();
}

// The person's name, and with it whether the matched name differs, follows the store.
void NoteDetailView::render()
{
    const NoteDetailContent content = NoteDetailContent::of(m_note, m_store);
    m_person->setText(content.personName);
    // Old rows must go first, or each publication would append another set.
    clear(m_rows);
    for (const NoteDetailContent::Row& row : content.rows)
        m_rows->addWidget(detailRow(row));
}

} // namespace ringlore
