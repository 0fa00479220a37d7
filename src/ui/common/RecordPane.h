#pragma once

#include "widgets/PaneOverlay.h"

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace ringlore {

class ContentUnavailableView;
class PaneHeader;
class PaneListView;

// The frame of the record panes: the header, then the list, or in its place the progress
// indicator or the empty state.
class RecordPane : public QWidget {
    Q_OBJECT

protected:
    RecordPane(const QString& title, QWidget* parent);

    PaneHeader* header() const { return m_header; }
    PaneListView* list() const { return m_list; }
    QVBoxLayout* column() const { return m_column; } // for a line under the list
    void showOverlay(const PaneOverlay& overlay);

private:
    PaneHeader* m_header;
    PaneListView* m_list;
    ContentUnavailableView* m_empty;
    QWidget* m_progress;
    QStackedWidget* m_body;
    QVBoxLayout* m_column;
};

} // namespace ringlore
