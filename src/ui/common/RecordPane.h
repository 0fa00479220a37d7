#pragma once

#include "widgets/PaneOverlay.h"

#include <QWidget>

class QLineEdit;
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
    // With a search prompt, the header has a search field, made before the list so that Tab
    // reaches it first.
    RecordPane(const QString& title, QWidget* parent, const QString& searchPrompt = {});

    PaneHeader* header() const { return m_header; }
    QLineEdit* searchField() const { return m_search; }
    PaneListView* list() const { return m_list; }
    QVBoxLayout* column() const { return m_column; } // for a line under the list
    void showOverlay(const PaneOverlay& overlay);

private:
    PaneHeader* m_header;
    QLineEdit* m_search;
    PaneListView* m_list;
    ContentUnavailableView* m_empty;
    QWidget* m_progress;
    QStackedWidget* m_body;
    QVBoxLayout* m_column;
};

} // namespace ringlore
