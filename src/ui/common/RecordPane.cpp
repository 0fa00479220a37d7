/*
 * Builds the common frame of the record panes: a header with an optional search field over a
 * stacked body that shows the list, a loading indicator or an empty-state message. Subclasses fill
 * the list and call showOverlay to switch what the body shows, and the column layout lets them add
 * widgets under the body.
 */
#include "ui/common/RecordPane.h"

#include "ui/common/PaneListView.h"
#include "widgets/ContentUnavailableView.h"
#include "widgets/PaneHeader.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ringlore {

namespace {

QWidget* progressIndicator(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* bar = new QProgressBar(page);
    bar->setRange(0, 0); // indeterminate
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    bar->setAccessibleName(QStringLiteral("Loading"));
    auto* layout = new QVBoxLayout(page);
    // The stretches above and below centre the bar vertically in its page.
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

RecordPane::RecordPane(const QString& title, QWidget* parent, const QString& searchPrompt)
    : QWidget(parent), m_header(new PaneHeader(title, this)),
      m_search(searchPrompt.isEmpty() ? nullptr : m_header->addSearchField(searchPrompt)),
      m_list(new PaneListView(title, this)), m_empty(new ContentUnavailableView(this)),
      m_progress(progressIndicator(this)), m_body(new QStackedWidget(this)),
      m_column(new QVBoxLayout(this))
{
    // showOverlay picks pages by widget, so their order does not matter to it, but the list is
    // added first so it is the page shown until an overlay is set.
    m_body->addWidget(m_list);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_empty);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_header);
    m_column->addWidget(m_body, 1);
}

void RecordPane::showOverlay(const PaneOverlay& overlay)
{
    switch (overlay.kind) {
    case PaneOverlay::Kind::none:
        m_body->setCurrentWidget(m_list);
        break;
    case PaneOverlay::Kind::progress:
        m_body->setCurrentWidget(m_progress);
        break;
    case PaneOverlay::Kind::message:
        m_empty->setContent(overlay.message);
        m_body->setCurrentWidget(m_empty);
        break;
    }
}

} // namespace ringlore
