// Stored date texts from outside, read in one of several time zones that the first byte
// chooses. None may crash; a text reads as the same moment every time; and what is read
// reads back the same from the text storedDateText writes, and from the local wall-clock
// text dueAtText writes (to the second, as that text's first occurrence when the clocks
// repeat it).
#include "records/StoredDate.h"

#include <cstdlib>
#include <ctime>

using namespace ringlore;

namespace {

// Zones with summer time either side of UTC, half-hour and historical offsets, and the ends
// of the range.
constexpr const char* zones[] = {
    "UTC",           "Europe/Berlin",    "America/New_York",   "Australia/Lord_Howe",
    "Europe/Dublin", "America/St_Johns", "Pacific/Kiritimati", "Pacific/Pago_Pago",
};

void useZone(const char* zone)
{
    static const char* current = nullptr;
    if (zone == current)
        return;
    qputenv("TZ", zone);
    tzset();
    current = zone;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    useZone(zones[data[0] % std::size(zones)]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    const QDateTime now(QDate(2025, 10, 26), QTime(1, 30), Qt::UTC);
    formatDate(text);
    relativeTime(text, now);
    const std::optional<QDateTime> moment = parseDate(text);
    if (!moment)
        return 0;

    if (parseDate(storedDateText(*moment)) != moment)
        std::abort();

    // dueAtText writes four-digit years, as the local time of a moment near either end of
    // the range may not have.
    const QString due = dueAtText(*moment);
    const int localYear = moment->toLocalTime().date().year();
    if (localYear >= 1 && localYear <= 9999) {
        const QDateTime toTheSecond = moment->addMSecs(-moment->time().msec());
        const std::optional<QDateTime> back = parseDate(due);
        if (!back || (*back != toTheSecond && !(*back < toTheSecond && dueAtText(*back) == due)))
            std::abort();
    }
    // Conversions in between change nothing.
    if (parseDate(text) != moment)
        std::abort();
    return 0;
}
