#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace ringlore {

// The main window's destinations, in sidebar order. The raw value of each is its own name.
enum class SidebarItem {
    missed,
    recents,
    incoming,
    outgoing,
    people,
    favorites,
    notes,
    followUps,
    completed,
    privateSpace,
    account,
    settings,
};

inline constexpr std::array allSidebarItems = {
    SidebarItem::missed,       SidebarItem::recents,   SidebarItem::incoming,
    SidebarItem::outgoing,     SidebarItem::people,    SidebarItem::favorites,
    SidebarItem::notes,        SidebarItem::followUps, SidebarItem::completed,
    SidebarItem::privateSpace, SidebarItem::account,   SidebarItem::settings,
};

QString rawValue(SidebarItem item);
// Exact, case-sensitive match against the twelve raw values.
std::optional<SidebarItem> sidebarItemFromRawValue(const QString& raw);

QString title(SidebarItem item);
QString symbol(SidebarItem item); // the symbol name of the icon table
QColor tint(SidebarItem item);

} // namespace ringlore
