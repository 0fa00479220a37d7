#pragma once

#include "widgets/PaneOverlay.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ringlore {

// The empty-state view: a large symbol, a title and a description, centred, with an
// optional button under them.
class ContentUnavailableView : public QWidget {
    Q_OBJECT

public:
    explicit ContentUnavailableView(QWidget* parent = nullptr);

    void setContent(const ContentUnavailable& content);
    // A button under the description; hidden until given a text.
    QPushButton* button() const { return m_button; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_button;
};

} // namespace ringlore
