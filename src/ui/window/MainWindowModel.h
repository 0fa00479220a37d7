#pragma once

#include "calls/RawCallRow.h"
#include "platform/Ticker.h"
#include "ui/common/SidebarItem.h"
#include "ui/window/Sidebar.h"

#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

class CloudStore;
class MacContacts;
class SyncEngine;

// The main window's own state and its reload rules: the recent calls read straight from the
// call history, the account's records in its own CloudStore, the contacts name map, and
// the sidebar selection. The window owns one for its life; panes read it and follow its
// signals.
class MainWindowModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds callRefresh{30000};

    // store and macContacts are the window's own; the store must use engine.auth().
    MainWindowModel(SyncEngine& engine, std::unique_ptr<CloudStore> store,
                    std::unique_ptr<MacContacts> macContacts, QObject* parent = nullptr);
    ~MainWindowModel() override;

    SyncEngine& engine() const { return m_engine; }
    CloudStore& store() const { return *m_store; }
    MacContacts& macContacts() const { return *m_macContacts; }

    // True while the engine's account client holds tokens; judged afresh at every call.
    bool signedIn() const;

    SidebarItem selection() const { return m_selection; }
    void setSelection(std::optional<SidebarItem> item); // none counts as missed

    const std::vector<RawCallRow>& calls() const { return m_calls; }
    std::optional<QString> callsMessage() const { return m_callsMessage; }

    SidebarBadges badges(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    FooterState footerState() const;

    // Re-reads the newest calls off the GUI thread; a failure empties the list and sets the
    // message. When loads overlap, the one started last sets the list.
    QCoro::Task<void> loadCalls();
    // Stores the access probe's answer in the engine, then loads the calls.
    QCoro::Task<void> checkAccessAndLoad();
    // The toolbar's Refresh: calls now, the store in the background.
    void refreshAll();
    // The sign-in screen's action once signed in.
    QCoro::Task<void> reloadAfterSignIn();
    QCoro::Task<void> reloadIfSignedIn();
    // The settings pane's Sync Now: one sync cycle, then the calls.
    void syncNowAndReload();

    // The window's content came on screen: probe access, load calls, read the contacts and,
    // when signed in, the store; the calls are read again every 30 seconds from then on.
    void contentShown();
    // The window went off screen, hidden or minimised: the 30-second reload stops.
    void contentHidden();
    // The window came back from being minimised: the calls now, and every 30 seconds again.
    void contentRestored();

    // The timer of the 30-second reload; tests hand in one they fire themselves.
    void useCallRefreshTicker(std::unique_ptr<Ticker> ticker);

signals:
    void signedInChanged();
    void selectionChanged();
    void callsChanged();
    // An input of the sidebar's badges or footer changed.
    void sidebarChanged();

private:
    void engineChanged();

    SyncEngine& m_engine;
    std::unique_ptr<CloudStore> m_store;
    std::unique_ptr<MacContacts> m_macContacts;
    SidebarItem m_selection = SidebarItem::missed;
    std::vector<RawCallRow> m_calls;
    std::optional<QString> m_callsMessage;
    quint64 m_callLoads = 0; // loads started; the latest one sets the list
    std::unique_ptr<Ticker> m_callRefresh;
    bool m_signedIn = false;
};

} // namespace ringlore
