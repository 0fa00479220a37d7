#include "ui/window/DetailStack.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ringlore {

DetailStack::DetailStack(QWidget* parent)
    : QWidget(parent), m_bar(new QWidget(this)),
      m_back(new QPushButton(QStringLiteral("Back"), m_bar)), m_pages(new QStackedWidget(this))
{
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(m_back);
    bar->addStretch();
    connect(m_back, &QPushButton::clicked, this, &DetailStack::pop);
    // Back from a pushed screen, as in a browser; the shortcuts live on the bar, which is
    // shown only while something is pushed.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Escape)}) {
        auto* back = new QShortcut(keys, m_bar);
        connect(back, &QShortcut::activated, this, &DetailStack::pop);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pages, 1);
    setRoot(nullptr);
}

void DetailStack::setRoot(QWidget* root)
{
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(m_pages->count() - 1);
        m_pages->removeWidget(page);
        page->hide(); // out of sight and out of the Tab order until it is gone
        page->deleteLater();
    }
    m_pages->addWidget(root ? root : new QWidget);
    updateBar();
}

void DetailStack::push(QWidget* view)
{
    m_pages->addWidget(view);
    m_pages->setCurrentWidget(view);
    updateBar();
}

void DetailStack::pop()
{
    if (depth() == 0)
        return;
    QWidget* view = top();
    m_pages->removeWidget(view);
    view->hide();
    view->deleteLater();
    m_pages->setCurrentIndex(m_pages->count() - 1);
    updateBar();
}

int DetailStack::depth() const
{
    return m_pages->count() - 1;
}

QWidget* DetailStack::top() const
{
    return m_pages->widget(m_pages->count() - 1);
}

void DetailStack::updateBar()
{
    m_bar->setVisible(depth() > 0);
    emit depthChanged();
}

} // namespace ringlore
