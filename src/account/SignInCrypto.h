#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <functional>

namespace ringlore {

// One 64-bit draw of a random source.
using RandomDraw = std::function<quint64()>;

// A draw from OpenSSL's secure generator; throws std::runtime_error when it fails.
quint64 secureRandomDraw();

// An index below length, uniform over the draws: the upper 64 bits of draw × length, drawing
// again while the lower 64 bits fall below 2^64 mod length (the values that would repeat).
int uniformIndex(int length, const RandomDraw& draw);

// length characters, each picked independently and uniformly from alphabet.
QString randomText(QStringView alphabet, int length, const RandomDraw& draw = secureRandomDraw);

// The SHA-256 digest (32 bytes) of bytes.
QByteArray sha256(QByteArrayView bytes);

} // namespace ringlore
