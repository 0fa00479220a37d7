#pragma once

#include "ui/signin/SignInProviders.h"
#include "ui/window/PaneFactory.h"

#include <QWidget>
#include <memory>

class QStackedWidget;
class QToolBar;

namespace ringlore {

class DetailStack;
class MainWindowModel;
class SignInView;
class SidebarView;
class SyncEngine;

// The main window's content: the sign-in screen while signed out, otherwise the sidebar and
// the detail column under a toolbar with Refresh.
class MainWindowView : public QWidget {
    Q_OBJECT

public:
    // The window's own store and contacts map are made here, from the engine's account
    // client and settings.
    MainWindowView(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                   PaneFactory panes, QWidget* parent = nullptr);
    // For tests and tools: a model made by the caller.
    MainWindowView(std::unique_ptr<MainWindowModel> model,
                   std::shared_ptr<SignInProviders> providers, PaneFactory panes,
                   QWidget* parent = nullptr);
    ~MainWindowView() override;

    MainWindowModel& model() const { return *m_model; }
    SignInView& signInView() const { return *m_signIn; }
    SidebarView& sidebar() const { return *m_sidebar; }
    DetailStack& detail() const { return *m_detail; }
    bool showsSignIn() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildSplitView();
    void updateContent();
    void rebuildDetail();

    std::unique_ptr<MainWindowModel> m_model;
    PaneFactory m_panes;
    QStackedWidget* m_content;
    SignInView* m_signIn;
    SidebarView* m_sidebar = nullptr;
    DetailStack* m_detail = nullptr;
};

} // namespace ringlore
