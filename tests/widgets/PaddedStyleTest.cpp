/*
 * Builds real push buttons under a PaddedStyle wrapping Fusion at three point sizes, and measures
 * each size hint against metrics from that same font.
 */
#include "widgets/PaddedStyle.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ringlore;

// Labels keep clear of their button's edges at a large font: the padding grows with it.
TEST(PaddedStyle, ButtonLabelsKeepRoomOnBothSidesAtAnyFontSize)
{
    // Declared outside the loops so it outlives every button that points at it.
    PaddedStyle style(QStringLiteral("Fusion"));
    for (qreal points : {9.0, 13.5, 20.0}) {
        SCOPED_TRACE(points);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        for (const char* text : {"Add Follow-up", "Create Vault", "Use recovery key"}) {
            QPushButton button(QString::fromLatin1(text));
            button.setStyle(&style);
            button.setFont(font);
            const QFontMetrics metrics(font);
            const int label = metrics.horizontalAdvance(button.text());
            // The margins scale with line height in integer arithmetic: a 20 px line needs 30 px
            // of spare width and 35 px of height, and a 15 px line needs 22 and 26.
            EXPECT_GE(button.sizeHint().width() - label, metrics.height() * 3 / 2) << text;
            EXPECT_GE(button.sizeHint().height(), metrics.height() * 7 / 4) << text;
        }
    }
}
