#pragma once

#include "calls/RawCallRow.h"
#include "records/CloudPerson.h"

#include <QString>
#include <QTimeZone>
#include <optional>

namespace ringlore {

// One row of the call list as it reads: who the other party is, how the call went, and
// whether it has a note. The call list's delegate paints it.
struct CallRowView {
    // The colors the row uses; primary and secondary follow the palette.
    enum class Tone { primary, secondary, accent, green, red };

    struct Text {
        QString text;
        Tone tone = Tone::primary;
        bool emphasised = false; // semibold title, medium-weight "Missed"
        bool operator==(const Text&) const = default;
    };
    struct Symbol {
        QString name;
        Tone tone = Tone::primary;
        bool operator==(const Symbol&) const = default;
    };

    RawCallRow row;
    std::optional<QString> name;       // none when only the number is known
    std::optional<CloudPerson> person; // set: the row opens this person's screen
    bool hasNote = false;              // the call's interaction has a summary

    Symbol directionIcon() const;
    Text title() const;  // the name, else the number; red when missed
    Text detail() const; // the number under a name, else "Outgoing" / "Incoming"
    // "No answer", "Missed", the duration, or nothing.
    std::optional<Text> status() const;
    // The call time as a time of day in the user's locale.
    QString time(const QTimeZone& zone) const;
    Symbol noteIcon() const;
    QString noteHelp() const;

    bool operator==(const CallRowView&) const = default;
};

} // namespace ringlore
