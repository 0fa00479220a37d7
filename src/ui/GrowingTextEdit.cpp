/*
 * A plain text editor that sets its own fixed height to fit its wrapped text, clamped between
 * minLines and maxLines lines. fitHeight runs at construction, on every text change and on every
 * resize, and counts visual lines from each block's layout.
 */
#include "ui/GrowingTextEdit.h"

#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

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
    // std::clamp needs minLines not above maxLines; e.g. min 2, max 6 with 9 wrapped lines gives
    // 6, and 1 line gives 2.
    const int lines = std::clamp(visualLineCount(), m_minLines, m_maxLines);
    const QMargins margins = contentsMargins() + viewportMargins();
    const int height = lines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) +
                       margins.top() + margins.bottom();
    // Setting the height only when it differs lets the resize it triggers run fitHeight once more
    // and stop there.
    if (height != this->height())
        setFixedHeight(height);
}

int GrowingTextEdit::visualLineCount() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block not yet laid out, or laid out to zero lines, still counts as one line.
        lines += std::max(1, layout ? layout->lineCount() : 1);
    }
    return lines;
}

} // namespace ringlore
