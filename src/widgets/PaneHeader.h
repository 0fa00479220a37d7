#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace ringlore {

// The top of a pane: its title, the subtitle under it, and for searchable panes a search
// field at the trailing edge.
class PaneHeader : public QWidget {
    Q_OBJECT

public:
    explicit PaneHeader(const QString& title, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    // Adds the search field with its prompt, which is also its accessible name.
    QLineEdit* addSearchField(const QString& prompt);

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace ringlore
