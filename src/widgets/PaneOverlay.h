#pragma once

#include <QString>

namespace ringlore {

// The platform's empty-state view: a large symbol, a title and a description line.
struct ContentUnavailable {
    QString title;
    QString symbol;
    QString description;

    bool operator==(const ContentUnavailable&) const = default;
};

// What covers a record pane's list: nothing while it has rows, a progress indicator while
// the store loads, else the pane's empty state.
struct PaneOverlay {
    enum class Kind { none, progress, message };

    Kind kind = Kind::none;
    ContentUnavailable message; // for Kind::message

    static PaneOverlay over(bool hasRows, bool loading, ContentUnavailable message)
    {
        if (hasRows)
            return {};
        if (loading)
            return {Kind::progress, {}};
        return {Kind::message, std::move(message)};
    }

    bool operator==(const PaneOverlay&) const = default;
};

} // namespace ringlore
