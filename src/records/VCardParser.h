#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace ringlore {

// What the contacts map needs of one vCard.
struct VCardContact {
    QString fullName;     // FN, else the name built from N
    QString organization; // first component of ORG
    QStringList phones;   // TEL values in order, "tel:" and ";ext=" removed

    bool operator==(const VCardContact&) const = default;
};

// Reads every vCard (2.1, 3.0, 4.0) of a file's bytes. Never fails: lines it cannot make
// sense of are skipped.
std::vector<VCardContact> parseVCards(QByteArrayView data);

} // namespace ringlore
