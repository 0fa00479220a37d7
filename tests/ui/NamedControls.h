/*
 * Lists, by class name, the visible input controls under a widget that a screen reader could not
 * name.
 */
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

namespace ringlore::test {

// The controls under root, visible to it, that have neither an accessible name nor a text.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        // Anything with an accessible name passes, whatever its kind.
        if (!control || !w->isVisibleTo(root) || !w->accessibleName().isEmpty())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        // A button's own text also counts as a name, but text is only consulted for buttons.
        if (!button || button->text().isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className());
    }
    return unnamed;
}

} // namespace ringlore::test
