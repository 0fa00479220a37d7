#pragma once

#include <QListView>
#include <functional>

namespace ringlore {

// A pane's list in the inset style. A row opens on a click or on Return unless the click
// lands on a button the row paints; the context menu is asked for by signal.
class PaneListView : public QListView {
    Q_OBJECT

public:
    // Runs the painted button under point, if any, and says whether there was one.
    using ButtonClick =
        std::function<bool(const QModelIndex& index, const QRect& rowRect, const QPoint& point)>;

    explicit PaneListView(const QString& accessibleName, QWidget* parent = nullptr);

    void setButtonClick(ButtonClick click) { m_buttonClick = std::move(click); }

signals:
    void opened(const QModelIndex& index);
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);
    void spacePressed(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ButtonClick m_buttonClick;
    QPersistentModelIndex m_pressed;
};

} // namespace ringlore
