/*
 * Interleaves the written text with the held views: each reference records the text's length when
 * it was made, and pieces() cuts the text at those offsets. For text "ab", then a reference X,
 * then "cd", the pieces are "ab", X and "cd".
 */
#include "vault/PieceText.h"

namespace ringlore {

void PieceText::refer(QByteArrayView held)
{
    m_references.push_back({m_text.size(), held});
}

std::vector<QByteArrayView> PieceText::pieces() const
{
    std::vector<QByteArrayView> pieces;
    pieces.reserve(2 * m_references.size() + 1);
    qsizetype from = 0;
    for (const Reference& reference : m_references) {
        pieces.push_back(QByteArrayView(m_text).sliced(from, reference.at - from));
        pieces.push_back(reference.held);
        from = reference.at;
    }
    pieces.push_back(QByteArrayView(m_text).sliced(from));
    return pieces;
}

} // namespace ringlore
