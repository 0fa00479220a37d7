/*
 * Keeps one table of raw value, title, icon symbol and tint for each sidebar destination, indexed
 * by the enum's value, and answers every lookup from it. Turning a raw value back into an item
 * scans the items in order.
 */
#include "ui/common/SidebarItem.h"

#include "widgets/Colors.h"

namespace ringlore {

namespace {

struct ItemFacts {
    const char* raw;
    const char* title;
    const char* symbol;
    // A function rather than a color, so the color is read on each call.
    QColor (*tint)();
};

QColor accent()
{
    return accentBlue();
}

const ItemFacts& facts(SidebarItem item)
{
    static const ItemFacts table[] = {
        {"missed", "Missed Calls", "phone.down.fill", NamedColor::red},
        {"recents", "All Calls", "clock.fill", accent},
        {"incoming", "Incoming", "phone.arrow.down.left.fill", NamedColor::green},
        {"outgoing", "Outgoing", "phone.arrow.up.right.fill", NamedColor::teal},
        {"people", "People", "person.2.fill", NamedColor::orange},
        {"favorites", "Favorites", "star.fill", NamedColor::yellow},
        {"notes", "Notes", "note.text", NamedColor::indigo},
        {"followUps", "Follow-ups", "checklist", NamedColor::pink},
        {"completed", "Completed", "checkmark", NamedColor::mint},
        {"privateSpace", "Private Space", "lock.fill", NamedColor::gray},
        {"account", "Profile", "person.crop.circle.fill", accent},
        {"settings", "Settings", "gearshape.fill", NamedColor::gray},
    };
    // Rows must stay in enum order, since the table is indexed by the item's integer value and the
    // assertion checks only the count.
    static_assert(std::size(table) == allSidebarItems.size());
    return table[static_cast<int>(item)];
}

} // namespace

QString rawValue(SidebarItem item)
{
    return QString::fromLatin1(facts(item).raw);
}

std::optional<SidebarItem> sidebarItemFromRawValue(const QString& raw)
{
    // A linear scan over the twelve items; a string matching none gives no item.
    for (SidebarItem item : allSidebarItems) {
        if (rawValue(item) == raw)
            return item;
    }
    return std::nullopt;
}

QString title(SidebarItem item)
{
    return QString::fromLatin1(facts(item).title);
}

QString symbol(SidebarItem item)
{
    return QString::fromLatin1(facts(item).symbol);
}

QColor tint(SidebarItem item)
{
    return facts(item).tint();
}

} // namespace ringlore
