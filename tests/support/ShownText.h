#pragma once

#include "support/QtPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

namespace ringlore::test {

// Names, notes and messages as a backup, a server or a file system may bring them: each reads
// as markup to a sink that takes rich text, and must be shown exactly as written. The image
// points at a relative file that does not exist, so a sink that loads it reads nothing.
inline const QStringList textsLikeMarkup{
    QStringLiteral("<img src=\"fifo\">Voice memo"),
    QStringLiteral("<b>x</b>"),
    QStringLiteral("a & b"),
    QStringLiteral("a &lt; b"),
    QStringLiteral("<a href=\"mailto:a@b.org\">mail</a>"),
};

// What a reader sees of a text shown in a given format, and the resources (images, style
// sheets) that showing it asks for.
struct Shown {
    QString text;
    QStringList loaded;
};

// Shows text as a label of format does; a tooltip is shown in an AutoText label, which reads
// the text as markup when it looks like markup.
inline Shown shown(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return {text, {}};
    class Probe : public QTextDocument {
    public:
        QStringList loaded;

    protected:
        QVariant loadResource(int, const QUrl& name) override
        {
            loaded << name.toString();
            return {};
        }
    } document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else
        document.setHtml(text);
    document.setTextWidth(400);
    document.documentLayout()->documentSize(); // lays out, which loads the images
    return {document.toPlainText(), document.loaded};
}

inline Shown shown(const QLabel* label)
{
    return shown(label->text(), label->textFormat());
}

// The texts of root's visible labels, as shown.
inline QStringList shownLabels(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root))
            texts << shown(label).text;
    }
    return texts;
}

// The resources that showing root's labels and tooltips would load.
inline QStringList loadedBy(QWidget* root)
{
    QStringList loaded;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        loaded << shown(widget->toolTip()).loaded;
        if (auto* label = qobject_cast<QLabel*>(widget))
            loaded << shown(label).loaded;
    }
    return loaded;
}

} // namespace ringlore::test
