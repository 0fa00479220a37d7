#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace ringlore::test {

// Shows and activates window, so that it takes keys the way a user's window does.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    // The widget's own state: a dialog's window counts as active while its parent is.
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

// The widgets Tab visits in window, from the first focusable one until the focus comes back
// round (or leaves the window).
inline QList<QWidget*> tabChain(QWidget* window)
{
    QList<QWidget*> chain;
    QWidget* first = window->nextInFocusChain();
    while (first != window &&
           !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    if (first == window)
        return chain;
    first->setFocus(Qt::TabFocusReason);
    for (QWidget* at = QApplication::focusWidget(); at && window->isAncestorOf(at);
         at = QApplication::focusWidget()) {
        if (chain.contains(at))
            break;
        chain << at;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return chain;
}

inline QString describe(const QWidget* widget)
{
    QString text = widget->accessibleName();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && text.isEmpty())
        text = button->text();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text);
}

// Where Tab goes against reading order in chain: each widget must start lower on screen
// than the one before it, or on the same line further right. Empty when it never does.
inline QString readingOrderBreak(const QList<QWidget*>& chain)
{
    for (int i = 1; i < chain.size(); ++i) {
        const QRect before(chain[i - 1]->mapToGlobal(QPoint(0, 0)), chain[i - 1]->size());
        const QRect after(chain[i]->mapToGlobal(QPoint(0, 0)), chain[i]->size());
        const int line = std::min(before.height(), after.height()) / 2;
        const bool lower = after.top() > before.top() + line;
        const bool sameLine = std::abs(after.top() - before.top()) <= line;
        if (!lower && !(sameLine && after.left() > before.left()))
            return describe(chain[i - 1]) + QStringLiteral(" then ") + describe(chain[i]);
    }
    return {};
}

// Buttons showing only a symbol that lack a tooltip or an accessible name.
inline QStringList untippedSymbolButtons(QWidget* root)
{
    QStringList untipped;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || !button->text().isEmpty() || button->icon().isNull())
            continue;
        if (button->toolTip().isEmpty() || button->accessibleName().isEmpty())
            untipped << describe(button);
    }
    return untipped;
}

} // namespace ringlore::test
