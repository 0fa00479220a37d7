/*
 * Derives the texts, tones and symbol names that the call list paints for one row, from the raw
 * call, the resolved name and the note flag. Missed is decided by CallFacts, so only incoming
 * calls turn red.
 */
#include "ui/call_list/CallRowView.h"

#include "records/StoredDate.h"
#include "ui/call_list/CallDurationText.h"
#include "ui/call_list/CallFacts.h"

namespace ringlore {

CallRowView::Symbol CallRowView::directionIcon() const
{
    // Outgoing calls always take the accent tone. Incoming calls are red when missed and green
    // otherwise.
    if (isOutgoing(row))
        return {QStringLiteral("phone.arrow.up.right"), Tone::accent};
    return {QStringLiteral("phone.arrow.down.left"), isMissed(row) ? Tone::red : Tone::green};
}

CallRowView::Text CallRowView::title() const
{
    // Falls back to the number when no name is known; emphasis marks that a name was found.
    return {name.value_or(row.address), isMissed(row) ? Tone::red : Tone::primary,
            name.has_value()};
}

CallRowView::Text CallRowView::detail() const
{
    // Under a name the number moves to the detail line. Without a name, the number is already the
    // title, so the direction is shown instead.
    if (name)
        return {row.address, Tone::secondary};
    return {isOutgoing(row) ? QStringLiteral("Outgoing") : QStringLiteral("Incoming"),
            Tone::secondary};
}

std::optional<CallRowView::Text> CallRowView::status() const
{
    // Tested first, so an outgoing call with no positive length reads "No answer" and never
    // "Missed". An answered incoming call of zero length gets no status.
    if (isOutgoing(row) && row.duration <= 0)
        return Text{QStringLiteral("No answer"), Tone::secondary};
    if (isMissed(row))
        return Text{QStringLiteral("Missed"), Tone::red, true};
    if (row.duration > 0)
        return Text{durationText(row), Tone::secondary};
    return std::nullopt;
}

QString CallRowView::time(const QTimeZone& zone) const
{
    return formatTime(callTime(row), zone);
}

CallRowView::Symbol CallRowView::noteIcon() const
{
    // The pencil symbol in the secondary tone invites adding a note; the accent note symbol marks
    // a summary that is already there.
    if (hasNote)
        return {QStringLiteral("note.text"), Tone::accent};
    return {QStringLiteral("square.and.pencil"), Tone::secondary};
}

QString CallRowView::noteHelp() const
{
    return hasNote ? QStringLiteral("Edit this call's person and note")
                   : QStringLiteral("Assign a person or add a note for this call");
}

} // namespace ringlore
