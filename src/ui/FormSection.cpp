/*
 * A group box holding a form layout of label and right-aligned value rows. addValueRow returns the
 * value label so the caller can fill it later.
 */
#include "ui/FormSection.h"

#include "ui/ViewStyle.h"

#include <QFormLayout>
#include <QLabel>

namespace ringlore {

FormSection::FormSection(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_form(new QFormLayout(this))
{
    m_form->setContentsMargins(14, title.isEmpty() ? 10 : 14, 14, 10);
    m_form->setHorizontalSpacing(24);
    m_form->setVerticalSpacing(8);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft);
}

QLabel* FormSection::addValueRow(const QString& label)
{
    QLabel* value = ViewStyle::plainLabel({}, this);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value label is named after its row label, so assistive tools can tell which figure it
    // holds.
    value->setAccessibleName(label);
    m_form->addRow(ViewStyle::plainLabel(label, this), value);
    return value;
}

} // namespace ringlore
