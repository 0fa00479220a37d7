#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace ringlore::vaultui::VaultStyle {

// Text styles of the Private Space, relative to the application font.
QFont title2();   // screen titles, bold
QFont headline(); // sheet titles and the browser's header
QFont callout();
QFont caption();
QFont monospaced();

QColor secondaryText();
QColor errorText();
QColor doneGreen();
QColor quaternaryFill();

// A label for text that may come from outside the program: plain text only, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
QLabel* styledLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
void setTextColour(QWidget* widget, const QColor& colour);
// The red caption under a form, named "Error" for assistive technology.
QLabel* errorLabel(QWidget* parent = nullptr);
void showError(QLabel* label, const std::optional<QString>& error);

// Lays screen out as the Private Space's screens are: a column at most maxWidth wide, padded
// by 24, centred in the pane, 14 between its leading-aligned rows. Returns the column.
QVBoxLayout* centredColumn(QWidget* screen, int maxWidth);

// The symbol from the icon theme where it has one, else the Private Space's own drawing.
QIcon symbol(const QString& name);
// The symbol's shape filled with one colour, size by size device-independent pixels.
QPixmap tintedSymbol(const QString& name, const QColor& colour, int size, qreal devicePixelRatio);

} // namespace ringlore::vaultui::VaultStyle
