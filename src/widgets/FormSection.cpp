/*
 * Sets up a titled group box whose QFormLayout holds label-and-value rows and rows of controls.
 * addValueRow returns the value label so the caller can fill it in later.
 */
#include "widgets/FormSection.h"

#include "widgets/ViewStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace ringlore {

FormSection::FormSection(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_form(new QFormLayout(this))
{
    // The top margin shrinks from 14 to 10 when there is no title to clear.
    m_form->setContentsMargins(14, title.isEmpty() ? 10 : 14, 14, 10);
    m_form->setHorizontalSpacing(24);
    m_form->setVerticalSpacing(8);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft);
}

QLabel* FormSection::addValueRow(const QString& label)
{
    QLabel* value = ViewStyle::plainLabel({}, this);
    // Values are right-aligned against the trailing edge, opposite the left-aligned labels.
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setAccessibleName(label);
    m_form->addRow(ViewStyle::plainLabel(label, this), value);
    return value;
}

void FormSection::addControlRow(std::initializer_list<QWidget*> controls)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* control : controls)
        row->addWidget(control, 0, Qt::AlignVCenter);
    row->addStretch();
    // A row given only a layout spans both form columns, and the trailing stretch keeps the
    // controls at the leading edge.
    m_form->addRow(row);
}

} // namespace ringlore
