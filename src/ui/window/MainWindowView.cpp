/*
 * Shows the main window's content in a stacked widget. Index 0 holds the sign-in view and index 1
 * holds the sidebar and detail stack under a toolbar. signedInChanged picks the page through
 * updateContent. selectionChanged rebuilds the detail column's root through the PaneFactory. Show
 * and hide events go to the model as shown, restored or hidden. The view owns the model while its
 * widgets observe it, so the widgets must be destroyed before the model.
 */
#include "ui/window/MainWindowView.h"

#include "account/AuthClient.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "sync/SyncEngine.h"
#include "ui/settings/ContactsSourceDialog.h"
#include "ui/signin/SignInView.h"
#include "ui/window/DetailStack.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/SidebarView.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QHideEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// The model owns both the store, built on the engine's account client and base address, and the
// contacts map; the contacts map starts with an empty chooser.
std::unique_ptr<MainWindowModel> makeModel(SyncEngine& engine)
{
    // The engine's settings outlive every window; the contacts map only borrows them.
    std::shared_ptr<Settings> settings(std::shared_ptr<Settings>(), &engine.settings());
    return std::make_unique<MainWindowModel>(
        engine, std::make_unique<CloudStore>(engine.auth(), engine.firestoreBase()),
        std::make_unique<MacContacts>(std::move(settings), MacContacts::SourceChooser()));
}

// The sign-in flow may end after the window is gone.
QCoro::Task<void> reloadAfterSignIn(QPointer<MainWindowModel> window)
{
    if (window)
        co_await window->reloadAfterSignIn();
}

} // namespace

MainWindowView::MainWindowView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                               PaneFactory panes, QWidget* parent)
    : MainWindowView(makeModel(engine), std::move(providers), std::move(panes), parent)
{
    // The choice is asked over the main window, whatever it is when the user asks.
    QPointer<QWidget> view(this);
    // The guarded pointer turns a view that has been destroyed into a null parent for the dialog,
    // rather than a dangling one.
    m_model->macContacts().setSourceChooser(
        [view] { return chooseContactsSource(view ? view->window() : nullptr); });
}

MainWindowView::MainWindowView(std::unique_ptr<MainWindowModel> model,
                               std::shared_ptr<SignInProviders> providers, PaneFactory panes,
                               QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_panes(std::move(panes)),
      m_content(new QStackedWidget(this))
{
    // The sign-in action may run after the view and its model are gone; the guarded pointer then
    // reads null.
    QPointer<MainWindowModel> window(m_model.get());
    SignInForm::Action onSignedIn = [window] { return reloadAfterSignIn(window); };
    m_signIn =
        new SignInView(m_model->engine(), std::move(providers), std::move(onSignedIn), m_content);
    // The order of these two lines fixes the indexes that updateContent switches between: sign-in
    // at 0, split view at 1.
    m_content->addWidget(m_signIn);
    m_content->addWidget(buildSplitView());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    connect(m_model.get(), &MainWindowModel::signedInChanged, this, &MainWindowView::updateContent);
    connect(m_model.get(), &MainWindowModel::selectionChanged, this,
            &MainWindowView::rebuildDetail);
    // The signals only report later changes, so the current page and pane are set once here.
    updateContent();
    rebuildDetail();
}

// Without this delete, m_model, a member, would be destroyed before the QWidget base deletes its
// children, leaving the widgets with a dead model during teardown.
MainWindowView::~MainWindowView()
{
    // The widgets observe the model: let them go first.
    delete m_content;
}

QWidget* MainWindowView::buildSplitView()
{
    auto* page = new QWidget(m_content);
    auto* toolbar = new QToolBar(page);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding spacer pushes the Refresh action to the trailing end of the toolbar.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    QAction* refresh = toolbar->addAction(Symbols::icon(QStringLiteral("arrow.clockwise")),
                                          QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh calls and iPhone data"));
    refresh->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    connect(refresh, &QAction::triggered, m_model.get(), &MainWindowModel::refreshAll);

    auto* split = new QSplitter(Qt::Horizontal, page);
    m_sidebar = new SidebarView(*m_model, split);
    m_detail = new DetailStack(split);
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    // Only the detail column (index 1) takes extra width when the window grows. The sidebar's own
    // minimum and maximum width still bound the initial 230.
    split->setStretchFactor(1, 1);
    // Neither column can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    split->setSizes({230, 810});

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(split, 1);
    return page;
}

bool MainWindowView::showsSignIn() const
{
    // True while page 0 is shown, that is while the model reports signed out.
    return m_content->currentWidget() == m_signIn;
}

void MainWindowView::updateContent()
{
    m_content->setCurrentIndex(m_model->signedIn() ? 1 : 0);
}

void MainWindowView::rebuildDetail()
{
    // With no factory set, the column gets a null root and stays empty.
    QWidget* pane = m_panes ? m_panes(m_model->selection(), *m_model, *m_detail) : nullptr;
    m_detail->setRoot(pane);
}

void MainWindowView::showEvent(QShowEvent* event)
{
    // Base handling first, then the model is told.
    QWidget::showEvent(event);
    // A spontaneous show is the window coming back from being minimised.
    if (event->spontaneous())
        m_model->contentRestored();
    else
        m_model->contentShown();
}

void MainWindowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->contentHidden();
}

} // namespace ringlore
