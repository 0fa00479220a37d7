#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <stdexcept>

namespace ringlore::test {

// The visible child of root of type W whose accessible name (or, for buttons and labels,
// text) is name.
template <typename W> W* findNamed(QWidget* root, const QString& name)
{
    for (W* widget : root->findChildren<W*>()) {
        QString text = widget->accessibleName();
        if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<QLabel, W>) {
            if (text.isEmpty())
                text = widget->text();
        }
        if (text == name && widget->isVisibleTo(root))
            return widget;
    }
    throw std::runtime_error("no widget named " + name.toStdString());
}

// Whether root shows a label with exactly this text.
inline bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

} // namespace ringlore::test
