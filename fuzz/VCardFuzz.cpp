// Contacts files from outside: the vCard parser over any bytes and the names map built from
// what it reads. None may crash or take more than linear time, and a second read of the
// same bytes must give the same contacts.
#include "records/MacContacts.h"
#include "records/VCardParser.h"

#include <cstdlib>

using namespace ringlore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<VCardContact> contacts = parseVCards(bytes);
    if (parseVCards(bytes) != contacts)
        std::abort();
    MacContacts::NameMap names;
    for (const VCardContact& contact : contacts)
        MacContacts::addContact(contact, names);
    return 0;
}
