/*
 * Builds a record's compact JSON text: each name and value is set in turn into a member list, and
 * the list is then written out as one object text.
 */
#include "vault/VaultRecordText.h"

#include "vault/JsonText.h"

#include <vector>

namespace ringlore {

QString VaultRecordText::built(std::initializer_list<std::pair<QLatin1StringView, QString>> members)
{
    std::vector<JsonText::Member> built;
    for (const auto& [name, value] : members)
        JsonText::set(built, name, value);
    return JsonText::objectText(built);
}

QString VaultRecordText::note(const QString& id, const QString& text)
{
    return built({{QLatin1StringView("id"), JsonText::quote(id)},
                  {QLatin1StringView("text"), JsonText::quote(text)}});
}

} // namespace ringlore
