#pragma once

#include "calls/RawCallRow.h"
#include "records/CloudPerson.h"
#include "ui/call_list/CallRowView.h"
#include "ui/common/SidebarItem.h"
#include "widgets/PaneOverlay.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ringlore {

class CloudStore;
class MacContacts;

// One day section of the call list.
struct CallDayGroup {
    QDate day; // in the calendar's time zone
    QString title;
    std::vector<RawCallRow> rows; // newest first
};

// The four call panes (Missed Calls, All Calls, Incoming, Outgoing): the window's recent
// calls for the item, by day, each named from the account's people or the contacts, as a
// flat list of day headers and calls. Recomputed whenever the calls, the store's people or
// interactions, or the contacts change; besides the two editor targets it holds only where
// the calls' records stand in the store's lists.
class CallsPaneModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The user's calendar: its time zone and the current moment.
    struct Calendar {
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    struct Entry {
        enum class Kind { day, call };
        Kind kind;
        QString text;     // the day's title
        CallRowView call; // for a call

        bool operator==(const Entry&) const = default;
    };

    enum class State { unavailable, list, empty };
    enum class Action { editCall, addNote };
    struct MenuEntry {
        QString text;
        Action action;
        bool operator==(const MenuEntry&) const = default;
    };

    // Only for the four call items.
    CallsPaneModel(SidebarItem item, CloudStore& store, MacContacts& contacts,
                   QObject* parent = nullptr);
    CallsPaneModel(SidebarItem item, CloudStore& store, MacContacts& contacts, Calendar calendar,
                   QObject* parent = nullptr);
    ~CallsPaneModel() override;

    static bool isCallItem(SidebarItem item);
    // The calls an item lists, in the window's order.
    static std::vector<RawCallRow> callsFor(SidebarItem item, const std::vector<RawCallRow>& calls);
    static std::vector<CallDayGroup> dayGroups(const std::vector<RawCallRow>& rows,
                                               const QTimeZone& zone, QDate today);

    static QString bannerText()
    {
        return QStringLiteral("Allow Contacts access to show names instead of numbers.");
    }

    // The window's whole call list and its message; the item's filter applies here.
    void setCalls(const std::vector<RawCallRow>& calls, const std::optional<QString>& message);

    QString title() const;
    QString emptyText() const;
    QString subtitle() const; // "<n> calls", empty with no calls
    State state() const;
    // The unavailable or empty state; its button opens the call history folder when unavailable.
    ContentUnavailable placeholder() const;

    // The list's rows: each day's title followed by its calls.
    const std::vector<Entry>& entries() const { return m_entries; }
    // Over the list while contacts access is refused.
    bool showsBanner() const;
    // A call's context menu: for a call with a person "Edit Call…" and "Add Note for …",
    // else "Assign Person / Note…". Its entries act on the call as shown when it opened.
    static std::vector<MenuEntry> menu(const CallRowView& call);
    void trigger(const CallRowView& call, Action action);
    // The note button of the row at entry: always the call editor.
    void noteButton(int entry);

    std::optional<CloudPerson> noteTarget() const { return m_noteTarget; }
    std::optional<RawCallRow> callTarget() const { return m_callTarget; }
    // The person whose phone matches the call target's number, if any.
    std::optional<CloudPerson> callSuggestion() const { return m_suggestion; }
    void noteEditorClosed();
    void callEditorClosed();

    const Calendar& calendar() const { return m_calendar; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void changed(); // title line or state
    void noteTargetChanged();
    void callTargetChanged();

private:
    class CallRecords;

    void rebuild();
    std::optional<CloudPerson> suggestionFor(const RawCallRow& call) const;

    SidebarItem m_item;
    CloudStore& m_store;
    MacContacts& m_contacts;
    Calendar m_calendar;
    std::vector<RawCallRow> m_rows;
    std::optional<QString> m_message;
    std::unique_ptr<CallRecords> m_records;
    std::vector<Entry> m_entries;
    std::optional<CloudPerson> m_noteTarget;
    std::optional<RawCallRow> m_callTarget;
    std::optional<CloudPerson> m_suggestion;
};

} // namespace ringlore
