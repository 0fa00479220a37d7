#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace ringlore::ViewStyle {

// Text styles of the views, relative to the application font.
QFont largeTitle();
QFont title2(); // screen titles, bold
QFont title3();
QFont headline();
QFont subheadline();
QFont callout();
QFont caption();
QFont monospaced();

QColor secondaryText();
QColor errorText();
QColor doneGreen();
QColor quaternaryFill();

// A label for text from outside the program: plain text only, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
// A plain, word-wrapped label in font.
QLabel* styledLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
void setTextColour(QWidget* widget, const QColor& colour);
// The red caption under a form, named "Error" for assistive technology; hidden until shown.
QLabel* errorLabel(QWidget* parent = nullptr);
void showError(QLabel* label, const std::optional<QString>& error);

// Lays screen out as a centred column at most maxWidth wide, padded by 24, 14 between its
// leading-aligned rows. Returns the column.
QVBoxLayout* centredColumn(QWidget* screen, int maxWidth);

// The application icon, drawn at size.
QPixmap appIcon(int size, qreal devicePixelRatio);

} // namespace ringlore::ViewStyle
