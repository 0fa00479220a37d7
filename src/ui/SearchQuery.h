#pragma once

#include <QLocale>
#include <QString>

namespace ringlore {

// The text typed into a record pane's search field, as the panes match it: leading and
// trailing spaces (any space separator) and tabs removed, line breaks kept; a text contains
// the query when it does with letter case ignored under the user's locale (full case folding,
// Turkic dotted and dotless i in Turkish and Azerbaijani; accents count).
class SearchQuery {
public:
    explicit SearchQuery(const QString& typed, const QLocale& locale = QLocale());

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; } // the trimmed query

    bool foundIn(const QString& text) const;

private:
    QString fold(const QString& text) const;

    QString m_text;
    bool m_turkic;
    bool m_asciiQuery;
    QString m_folded;
};

} // namespace ringlore
