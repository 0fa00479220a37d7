#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

namespace ringlore::ViewStyle {

// Text styles of the views, relative to the application font.
QFont largeTitle();
QFont title3();
QFont headline();
QFont subheadline();
QFont callout();
QFont caption();

QColor secondaryText();
QColor errorText();

// A label for text from outside the program: plain text only, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
void setTextColour(QWidget* widget, const QColor& colour);

// The application icon, drawn at size.
QPixmap appIcon(int size, qreal devicePixelRatio);

} // namespace ringlore::ViewStyle
