#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ringlore {

// The detail column's navigation stack: a root pane and the views pushed over it, with a
// Back button while anything is pushed. Views are owned by the stack.
class DetailStack : public QWidget {
    Q_OBJECT

public:
    explicit DetailStack(QWidget* parent = nullptr);

    // Replaces the whole stack, path and root, by a new root (nullptr: an empty column).
    void setRoot(QWidget* root);
    void push(QWidget* view);
    void pop();

    int depth() const; // views pushed over the root
    QWidget* top() const;

signals:
    void depthChanged();

private:
    void updateBar();

    QWidget* m_bar;
    QPushButton* m_back;
    QStackedWidget* m_pages;
};

} // namespace ringlore
