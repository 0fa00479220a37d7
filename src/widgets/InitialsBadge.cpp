/*
 * Renders a person's initials as a filled circle with white text, either as a widget of fixed size
 * or through the static paint() that list rows call. initials() picks the first grapheme of each
 * of the first two space-separated words; for example, "ada  lovelace byron" gives "AL". The
 * initials are worked out once in the constructor and drawn on every paint.
 */
#include "widgets/InitialsBadge.h"

#include "widgets/Colors.h"
#include "widgets/ViewStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace ringlore {

namespace {

QString firstCharacter(const QString& word)
{
    // Splitting by grapheme keeps a combined character, such as a letter with an accent or a
    // multi-unit emoji, in one piece.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = graphemes.toNextBoundary();
    // If no boundary is found, toNextBoundary gives -1 and the whole word is kept.
    return word.left(end > 0 ? end : word.size());
}

} // namespace

InitialsBadge::InitialsBadge(const QString& name, bool large, QWidget* parent)
    : QWidget(parent), m_initials(initials(name)), m_large(large)
{
    setFixedSize(diameter(large), diameter(large));
    setAccessibleName(name);
}

QString InitialsBadge::initials(const QString& name)
{
    // Empty parts are skipped, so leading, trailing or doubled spaces yield no empty words; a name
    // of only spaces gives "?".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString joined;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        joined += firstCharacter(words[i]);
    return joined.isEmpty() ? QStringLiteral("?") : joined.toUpper();
}

void InitialsBadge::paint(QPainter& painter, QPoint topLeft, const QString& initials, bool large)
{
    const QRectF circle(topLeft, QSizeF(diameter(large), diameter(large)));
    // save() and restore() return the caller's painter to its previous state, which matters when a
    // list row draws more after the badge.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from top to bottom, from a lighter accent down to the plain accent.
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, accentBlue().lighter(125));
    gradient.setColorAt(1, accentBlue());
    QPainterPath path;
    path.addEllipse(circle);
    painter.fillPath(path, gradient);
    QFont font = large ? ViewStyle::title3() : ViewStyle::subheadline();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, initials);
    painter.restore();
}

QSize InitialsBadge::sizeHint() const
{
    return {diameter(m_large), diameter(m_large)};
}

void InitialsBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPoint(0, 0), m_initials, m_large);
}

} // namespace ringlore
