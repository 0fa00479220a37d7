#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace ringlore {

// A long text made of short parts written here and long ones held elsewhere (sealed records),
// which it refers to where they stand: it goes to a file piece by piece and is never copied
// whole.
class PieceText {
public:
    // Parts shorter than this cost less copied into the text than referred to: each reference
    // is a piece of its own for the system call that writes the file.
    static constexpr qsizetype shortPart = 4096;

    // The short parts, appended here as they come.
    QByteArray& text() { return m_text; }
    // A part held elsewhere comes next; it must stay as it is while this text is used.
    void refer(QByteArrayView held);
    // The whole text, in order.
    std::vector<QByteArrayView> pieces() const;

private:
    struct Reference {
        qsizetype at; // where it stands in the short parts
        QByteArrayView held;
    };

    QByteArray m_text;
    std::vector<Reference> m_references;
};

} // namespace ringlore
