#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

namespace ringlore {

// The text typed into a record pane's search field, as the panes match it: leading and
// trailing spaces (any space separator) and tabs removed, line breaks kept; a text contains
// the query when it does with letter case ignored under the user's locale (full case folding,
// Turkic dotted and dotless i in Turkish and Azerbaijani; accents count, composed or not).
// Texts are folded once, into a SearchTexts pool, and then searched on every keystroke.
class SearchQuery {
public:
    explicit SearchQuery(const QString& typed, const QLocale& locale = QLocale());

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; } // the trimmed query

    // Whether a text folded under the same locale contains the query.
    bool foundIn(QStringView folded) const { return folded.contains(m_folded); }

    // Appends text, folded, to out.
    static void appendFolded(QString& out, const QString& text, const QLocale& locale);

private:
    QString m_text;
    QString m_folded;
};

// The texts of a list of records as a search compares them, in one buffer.
class SearchTexts {
public:
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    explicit SearchTexts(const QLocale& locale = QLocale()) : m_locale(locale) {}

    Span addFolded(const QString& text);
    Span addAsIs(const QString& text);
    QStringView operator[](Span span) const
    {
        return QStringView(m_buffer).sliced(span.start, span.length);
    }
    // Whether these texts were folded the way a search under locale folds its query.
    bool madeFor(const QLocale& locale) const { return locale.language() == m_locale.language(); }

private:
    QLocale m_locale;
    QString m_buffer;
};

} // namespace ringlore
