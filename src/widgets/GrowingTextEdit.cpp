#include "widgets/GrowingTextEdit.h"

#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ringlore {

GrowingTextEdit::GrowingTextEdit(const QString& placeholder, int minLines, int maxLines,
                                 QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight(); // wrapping depends on the width
}

void GrowingTextEdit::fitHeight()
{
    const int line = lineHeight();
    const int text = std::clamp(textHeight(), m_minLines * line, m_maxLines * line);
    const QMargins margins = viewportMargins();
    // One pixel more than the text and its margins: the scroll bar appears unless the
    // viewport is strictly taller.
    const int height = text + 2 * int(document()->documentMargin()) + 1 + 2 * frameWidth() +
                       margins.top() + margins.bottom();
    if (height != this->height())
        setFixedHeight(height);
}

// blockBoundingRect lays a block out when it has not been yet; the first block's rectangle
// also holds the document's top margin.
int GrowingTextEdit::lineHeight() const
{
    const QTextBlock first = document()->firstBlock();
    blockBoundingRect(first);
    return int(std::ceil(first.layout()->lineAt(0).height()));
}

// The height of the text as wrapped at the current width.
int GrowingTextEdit::textHeight() const
{
    qreal height = -document()->documentMargin();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += blockBoundingRect(block).height();
    return int(std::ceil(height));
}

} // namespace ringlore
