#pragma once

#include <QGroupBox>
#include <initializer_list>

class QFormLayout;
class QLabel;

namespace ringlore {

// One section of a grouped form: an optional title over rows of a label and a value.
class FormSection : public QGroupBox {
    Q_OBJECT

public:
    explicit FormSection(const QString& title, QWidget* parent = nullptr);

    QFormLayout* form() const { return m_form; }
    // A row whose value is plain text; returns the value's label, named after the row.
    QLabel* addValueRow(const QString& label);
    // A row of controls at the leading edge, each at its natural width.
    void addControlRow(std::initializer_list<QWidget*> controls);

private:
    QFormLayout* m_form;
};

} // namespace ringlore
