#pragma once

#include "support/RunTask.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

namespace ringlore::test {

// The visible child of root of type W whose accessible name (or, for buttons and labels,
// text) is name; throws, failing the test, when there is none.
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

// The controls under root, visible to it, that have neither an accessible name nor a text:
// what assistive technology could not name.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        if (!control || !w->isVisibleTo(root) || !w->accessibleName().isEmpty())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || button->text().isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className());
    }
    return unnamed;
}

// Whether sheet closed and deleted itself. A sheet closed by the test's own code, outside any
// event loop, is deleted only when its deferred deletion is flushed by hand.
inline bool closed(const QPointer<QDialog>& sheet)
{
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull();
    });
}

} // namespace ringlore::test
