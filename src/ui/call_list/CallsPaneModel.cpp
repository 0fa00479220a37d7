/*
 * Turns the raw call rows handed to setCalls into a flat list model of day headers and call rows
 * for one sidebar item. setCalls filters the rows by the item. rebuild runs on every change of the
 * calls, the store's lists or the contacts: it refreshes CallRecords, groups the rows by local
 * day, and resolves each row's name, person and note flag. The model also carries the call and
 * note targets that the pane opens sheets for. trigger sets them, the editorClosed slots clear
 * them, and each change is announced by its own signal.
 */
#include "ui/call_list/CallsPaneModel.h"

#include "records/CallDocument.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "records/PhoneIndex.h"
#include "records/PhoneKey.h"
#include "ui/call_list/CallFacts.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <map>

namespace ringlore {

namespace {

struct PaneTexts {
    const char* title;
    const char* emptyText;
};

PaneTexts textsFor(SidebarItem item)
{
    switch (item) {
    case SidebarItem::missed:
        return {"Missed Calls", "No missed calls. Missed calls from your iPhone appear here after "
                                "iCloud syncs them."};
    case SidebarItem::incoming:
        return {"Incoming", "No incoming calls yet."};
    case SidebarItem::outgoing:
        return {"Outgoing", "No outgoing calls yet."};
    // The recents item and any other item fall here and read as All Calls.
    default:
        return {"All Calls",
                "Calls from your iPhone appear here after iCloud syncs them to this Mac."};
    }
}

std::optional<CloudPerson> indexed(const PhoneIndex& index, const QString& key)
{
    const auto found = index.constFind(key);
    // Returns a copy of the person found, so the result outlives the index.
    return found == index.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

// The store's records that name the calls: the interactions of the calls, their people, and
// the people whose phones the calls' numbers find. Each part is found again only when the
// list it reads changes, so a large account's lists are passed over once per change and
// never copied into tables.
class CallsPaneModel::CallRecords {
public:
    // Bit flags, so the parts can be combined as in people | phoneIndex; all is the three parts
    // together.
    enum Part { interactions = 1, people = 2, phoneIndex = 4, all = 7 };

    void forget(int parts) { m_stale |= parts; }

    // Finds again the parts forgotten.
    void update(const CloudStore& store, const std::vector<RawCallRow>& calls)
    {
        if (m_stale & interactions) {
            findInteractions(store, calls);
            // People are found from the interactions' person ids, so fresh interactions make the
            // people part stale too.
            m_stale |= people;
        }
        if (m_stale & people)
            findPeople(store);
        if (m_stale & phoneIndex) {
            QSet<QString> keys;
            // The index is built only for the keys of the listed calls' numbers.
            for (const RawCallRow& call : calls)
                keys.insert(phoneKey(call.address));
            m_index = personIndexByPhone(store.people(), keys);
        }
        m_stale = 0;
    }

    // By the person of the call's interaction, else by the phone index, else by the contacts.
    CallRowView rowView(const RawCallRow& call, const MacContacts::NameMap& contactNames) const
    {
        // The interaction's person wins; for example, a call whose interaction names a person
        // shows that person even if another person's phone matches its number. A number known only
        // to the contacts gets a name but no person, so its row opens nothing.
        CallRowView view{call, std::nullopt, std::nullopt, false};
        // value returns null for a call that has no interaction, which leaves hasNote false.
        const CloudInteraction* interaction = m_interactions.value(callDocumentId(call.uniqueID));
        if (interaction) {
            view.hasNote = !interaction->summary.isEmpty();
            if (const CloudPerson* person = m_people.value(interaction->personId))
                view.person = *person;
        }
        const QString key = phoneKey(call.address);
        if (!view.person)
            view.person = indexed(m_index, key);
        if (view.person)
            view.name = view.person->displayName();
        else if (const auto name = contactNames.constFind(key); name != contactNames.cend())
            view.name = *name;
        return view;
    }

private:
    // The first record of a repeated id wins, as in the store's lookups.
    void findInteractions(const CloudStore& store, const std::vector<RawCallRow>& calls)
    {
        QSet<QString> ids;
        for (const RawCallRow& call : calls)
            ids.insert(callDocumentId(call.uniqueID));
        m_interactions.clear();
        for (const CloudInteraction& interaction : store.interactions()) {
            // Only interactions of the listed calls are kept, and for a repeated id the first one
            // is kept.
            if (ids.contains(interaction.id) && !m_interactions.contains(interaction.id))
                m_interactions.insert(interaction.id, &interaction);
        }
    }

    void findPeople(const CloudStore& store)
    {
        QSet<QString> ids;
        for (const CloudInteraction* interaction : std::as_const(m_interactions))
            ids.insert(interaction->personId);
        m_people.clear();
        for (const CloudPerson& person : store.people()) {
            if (ids.contains(person.id) && !m_people.contains(person.id))
                m_people.insert(person.id, &person);
        }
    }

    // Starts fully stale, so the first update finds every part. Both hashes point into the store's
    // lists and are refound after those lists are replaced, which the model reports through
    // forget.
    int m_stale = all;
    QHash<QString, const CloudInteraction*> m_interactions; // in the store's list
    QHash<QString, const CloudPerson*> m_people;            // in the store's list
    PhoneIndex m_index;
};

CallsPaneModel::CallsPaneModel(SidebarItem item, CloudStore& store, MacContacts& contacts,
                               QObject* parent)
    : CallsPaneModel(item, store, contacts, Calendar{}, parent)
{
}

CallsPaneModel::~CallsPaneModel() = default;

CallsPaneModel::CallsPaneModel(SidebarItem item, CloudStore& store, MacContacts& contacts,
                               Calendar calendar, QObject* parent)
    : QAbstractListModel(parent), m_item(item), m_store(store), m_contacts(contacts),
      m_calendar(std::move(calendar)), m_records(std::make_unique<CallRecords>())
{
    // The records found in a list are forgotten as soon as the list is replaced.
    connect(&store, &CloudStore::peopleChanged, this, [this] {
        // A people change invalidates both the person pointers and the phone index; the
        // interactions are kept.
        m_records->forget(CallRecords::people | CallRecords::phoneIndex);
        rebuild();
    });
    connect(&store, &CloudStore::interactionsChanged, this, [this] {
        // Only interactions are forgotten; update then refinds the people as well.
        m_records->forget(CallRecords::interactions);
        rebuild();
    });
    // Contacts changes need no records refresh, because the contact names are read during each
    // rebuild.
    for (auto signal : {&MacContacts::namesChanged, &MacContacts::deniedChanged})
        connect(&contacts, signal, this, &CallsPaneModel::rebuild);
    rebuild();
}

bool CallsPaneModel::isCallItem(SidebarItem item)
{
    return item == SidebarItem::missed || item == SidebarItem::recents ||
           item == SidebarItem::incoming || item == SidebarItem::outgoing;
}

std::vector<RawCallRow> CallsPaneModel::callsFor(SidebarItem item,
                                                 const std::vector<RawCallRow>& calls)
{
    std::vector<RawCallRow> kept;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept), [item](const auto& row) {
        switch (item) {
        case SidebarItem::missed:
            return isMissed(row);
        case SidebarItem::incoming:
            // Incoming means not outgoing, so missed calls are listed here too.
            return !isOutgoing(row);
        case SidebarItem::outgoing:
            return isOutgoing(row);
        default:
            return true;
        }
    });
    return kept;
}

std::vector<CallDayGroup> CallsPaneModel::dayGroups(const std::vector<RawCallRow>& rows,
                                                    const QTimeZone& zone, QDate today)
{
    // std::greater orders days newest first, so the 3rd comes before the 2nd. Each row's day is
    // its call time in the given zone.
    std::map<QDate, std::vector<RawCallRow>, std::greater<>> days;
    for (const RawCallRow& row : rows)
        days[callTime(row).toTimeZone(zone).date()].push_back(row);
    std::vector<CallDayGroup> groups;
    groups.reserve(days.size());
    for (auto& [day, calls] : days) {
        // The stable sort keeps calls with equal times in input order; NaN dates get HUGE_VAL and
        // lead their day.
        std::stable_sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) {
            return callOrderKey(a) > callOrderKey(b);
        });
        QString title;
        // today comes from the caller, so "Today" and "Yesterday" follow the model's calendar;
        // older days use the locale's long date.
        if (day == today)
            title = QStringLiteral("Today");
        else if (day == today.addDays(-1))
            title = QStringLiteral("Yesterday");
        else
            title = QLocale().toString(day, QLocale::LongFormat);
        groups.push_back({day, std::move(title), std::move(calls)});
    }
    return groups;
}

void CallsPaneModel::setCalls(const std::vector<RawCallRow>& calls,
                              const std::optional<QString>& message)
{
    m_rows = callsFor(m_item, calls);
    m_message = message;
    // New rows replace everything the records pointed at, so every part is forgotten.
    m_records->forget(CallRecords::all);
    rebuild();
}

QString CallsPaneModel::title() const
{
    return QString::fromUtf8(textsFor(m_item).title);
}

QString CallsPaneModel::emptyText() const
{
    return QString::fromUtf8(textsFor(m_item).emptyText);
}

QString CallsPaneModel::subtitle() const
{
    // Empty when there are no rows; otherwise the count, such as "12 calls".
    return m_rows.empty() ? QString() : QStringLiteral("%1 calls").arg(m_rows.size());
}

CallsPaneModel::State CallsPaneModel::state() const
{
    // A message takes precedence over the rows, so unavailable history never shows an old list.
    if (m_message)
        return State::unavailable;
    return m_rows.empty() ? State::empty : State::list;
}

ContentUnavailable CallsPaneModel::placeholder() const
{
    if (m_message)
        return {QStringLiteral("Call history unavailable"), QStringLiteral("lock.shield"),
                *m_message};
    return {title(), QStringLiteral("phone"), emptyText()};
}

bool CallsPaneModel::showsBanner() const
{
    // The banner appears only above a non-empty list, never over the placeholder.
    return state() == State::list && m_contacts.denied();
}

std::vector<CallsPaneModel::MenuEntry> CallsPaneModel::menu(const CallRowView& call)
{
    // A call with no person can only be edited. One with a person also offers a note; rowView sets
    // the name whenever it sets the person.
    if (!call.person)
        return {{QStringLiteral("Assign Person / Note…"), Action::editCall}};
    return {{QStringLiteral("Edit Call…"), Action::editCall},
            {QStringLiteral("Add Note for ") + *call.name + QStringLiteral("…"), Action::addNote}};
}

void CallsPaneModel::trigger(const CallRowView& call, Action action)
{
    if (action == Action::addNote) {
        if (!call.person)
            return;
        m_noteTarget = call.person;
        emit noteTargetChanged();
        return;
    }
    m_callTarget = call.row;
    // The suggestion is taken at trigger time from the store's people, by the call's number.
    m_suggestion = suggestionFor(call.row);
    emit callTargetChanged();
}

void CallsPaneModel::noteButton(int entry)
{
    // Out-of-range rows and day headers are ignored. A call's note button opens the call editor,
    // not the note editor.
    if (entry >= 0 && std::size_t(entry) < m_entries.size() &&
        m_entries[std::size_t(entry)].kind == Entry::Kind::call)
        trigger(m_entries[std::size_t(entry)].call, Action::editCall);
}

void CallsPaneModel::noteEditorClosed()
{
    m_noteTarget.reset();
    emit noteTargetChanged();
}

void CallsPaneModel::callEditorClosed()
{
    m_callTarget.reset();
    m_suggestion.reset();
    emit callTargetChanged();
}

int CallsPaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CallsPaneModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries[std::size_t(index.row())];
    // Both roles return the same text: a header's title, or a call's title, detail, status if any,
    // and time joined by commas, such as "<name>, <number>, Missed, <time>".
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (entry.kind != Entry::Kind::call)
        return entry.text;
    const CallRowView& call = entry.call;
    QStringList parts{call.title().text, call.detail().text};
    if (const std::optional<CallRowView::Text> status = call.status())
        parts << status->text;
    parts << call.time(m_calendar.zone);
    return parts.join(QStringLiteral(", "));
}

Qt::ItemFlags CallsPaneModel::flags(const QModelIndex& index) const
{
    // Day headers and invalid indexes are enabled but not selectable.
    if (!index.isValid() || m_entries[std::size_t(index.row())].kind != Entry::Kind::call)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CallsPaneModel::rebuild()
{
    std::vector<Entry> entries;
    // Entries are built only in the list state; the empty and unavailable states leave the model
    // with no rows.
    if (state() == State::list) {
        m_records->update(m_store, m_rows);
        // Today is the calendar's current time in the calendar's zone, matching the zone the rows
        // are grouped in.
        const QDate today = m_calendar.now().toTimeZone(m_calendar.zone).date();
        for (const CallDayGroup& group : dayGroups(m_rows, m_calendar.zone, today)) {
            entries.push_back({Entry::Kind::day, group.title, {}});
            for (const RawCallRow& row : group.rows)
                entries.push_back(
                    {Entry::Kind::call, {}, m_records->rowView(row, m_contacts.names())});
        }
    }
    // The calls are read again every 30 seconds: an unchanged list keeps the view's selection.
    if (entries != m_entries) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    // Emitted even when the entries are unchanged, so the pane re-renders its header, banner and
    // placeholder.
    emit changed();
}

std::optional<CloudPerson> CallsPaneModel::suggestionFor(const RawCallRow& call) const
{
    // Indexes every person of the store, not only the listed calls' keys, and looks up the call's
    // key in that index.
    return indexed(personIndexByPhone(m_store.people()), phoneKey(call.address));
}

} // namespace ringlore
