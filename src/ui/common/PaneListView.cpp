/*
 * A QListView that turns clicks and keys into pane signals. A left press and release on the same
 * selectable row emits opened unless the ButtonClick callback claims the point. Return or Enter
 * opens the current row, Space emits spacePressed, and a right-click over a row asks for a menu at
 * the global position.
 */
#include "ui/common/PaneListView.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ringlore {

PaneListView::PaneListView(const QString& accessibleName, QWidget* parent) : QListView(parent)
{
    setAccessibleName(accessibleName);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setViewportMargins(12, 4, 12, 4);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = indexAt(point);
        if (index.isValid())
            emit menuRequested(index, viewport()->mapToGlobal(point));
    });
}

void PaneListView::mousePressEvent(QMouseEvent* event)
{
    // Remembered so that a release counts as a click only on the row the press hit; a press on
    // empty space stores an invalid index.
    m_pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void PaneListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    QListView::mouseReleaseEvent(event);
    // Rows without the selectable flag never open and never reach the button callback.
    if (!click || !(index.flags() & Qt::ItemIsSelectable))
        return;
    // When the callback reports that it ran a painted button, the row itself does not open.
    if (m_buttonClick && m_buttonClick(index, visualRect(index), point))
        return;
    emit opened(index);
}

void PaneListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit opened(index);
        return;
    }
    if (index.isValid() && event->key() == Qt::Key_Space) {
        emit spacePressed(index);
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace ringlore
