#include "ui/common/EditorSheet.h"

#include "ui/common/EditorForm.h"
#include "widgets/ViewStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// The save runs on by itself; the form guards against its sheet closing first.
void start(QCoro::Task<void> save)
{
    Q_UNUSED(save);
}

constexpr int padding = 20;

} // namespace

EditorSheet::EditorSheet(EditorForm* form, const QString& header, int width, int spacing,
                         QWidget* parent)
    : QDialog(parent), m_form(*form), m_fields(new QVBoxLayout),
      m_error(ViewStyle::plainLabel(QString())), m_save(new QPushButton(QStringLiteral("Save")))
{
    form->setParent(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(header);

    // The column has the fixed width; the sheet takes its height from the column's content.
    auto* column = new QWidget(this);
    column->setFixedWidth(width - 2 * padding);

    QLabel* title = ViewStyle::plainLabel(header, column);
    title->setFont(ViewStyle::headline());
    title->setWordWrap(true);

    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(spacing);

    m_error->setFont(ViewStyle::caption());
    m_error->setWordWrap(true);
    m_error->setAccessibleName(QStringLiteral("Error"));
    ViewStyle::setTextColour(m_error, ViewStyle::errorText());

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), column);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);

    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(spacing);
    content->addWidget(title);
    content->addLayout(m_fields);
    content->addWidget(m_error);
    content->addLayout(buttons);
    m_save->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(column);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EditorSheet::save);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &EditorSheet::save);
    }
    connect(&m_form, &EditorForm::changed, this, &EditorSheet::render);
    connect(&m_form, &EditorForm::dismissRequested, this, &QDialog::accept);
    render();
}

QComboBox* EditorSheet::addPicker(const QString& label, const QList<EditorForm::Choice>& choices,
                                  const QString& current,
                                  std::function<void(const QString&)> onChosen)
{
    auto* picker = new QComboBox;
    picker->setAccessibleName(label);
    for (const EditorForm::Choice& choice : choices) {
        picker->addItem(choice.label, choice.value);
        if (choice.value == current)
            picker->setCurrentIndex(picker->count() - 1);
    }
    connect(
        picker, &QComboBox::currentIndexChanged, picker,
        [picker, onChosen = std::move(onChosen)] { onChosen(picker->currentData().toString()); });
    QLabel* caption = ViewStyle::plainLabel(label);
    caption->setBuddy(picker);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(picker, 1);
    m_fields->addLayout(row);
    return picker;
}

void EditorSheet::render()
{
    m_save->setText(m_form.saving() ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setEnabled(m_form.canSave());
    m_error->setText(m_form.error().value_or(QString()));
    m_error->setVisible(m_form.error().has_value());
}

void EditorSheet::save()
{
    start(m_form.save()); // does nothing while Save is disabled
}

} // namespace ringlore
