#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <optional>
#include <vector>

class QFrame;
class QMessageBox;
class QPalette;
class QToolButton;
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

// Text colors beside the palette's own. Each is derived from the palette so that it reads
// (contrast 4.5:1 at least) on every surface of textSurfaces().
enum class TextRole {
    secondary, // captions, details, times
    error,     // failures, overdue dates, missed calls
    success,   // done, answered
    accent,    // the accent color as text
};
QColor textColor(TextRole role, const QPalette& palette);
// Shows widget's text in role, now and whenever the application's palette changes.
void setTextRole(QWidget* widget, TextRole role);

// Surfaces derived from the palette.
QColor sidebarBackground(const QPalette& palette);
QColor selectionFill(const QPalette& palette); // a chosen row, over the surface
QColor hoverFill(const QPalette& palette);     // the row under the pointer, over the surface
QColor quaternaryFill(const QPalette& palette);
QColor separator(const QPalette& palette);
// The opaque backgrounds the views draw text on: window, base, button, sidebar, chosen rows
// over base and sidebar, the row under the pointer, and the lightly filled fields.
std::vector<QColor> textSurfaces(const QPalette& palette);

// Text from outside the program (names, notes, file names, server messages) reaches labels,
// tooltips and message boxes through these, to show as written and never read as markup.

// A label for text from outside the program: plain text only, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
// Text for a sink that reads text as markup when it looks like markup, as tooltips do (an
// image in it is loaded from its path): such text is handed over escaped, to show as written.
QString asWritten(const QString& text);
// An information box with an OK button whose text and informative text show as written; the
// informative text is also its accessible description.
QMessageBox* plainMessageBox(const QString& title, const QString& text,
                             const QString& informativeText, QWidget* parent = nullptr);
// A plain, word-wrapped label in font.
QLabel* styledLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
// The red text under a form, in font, named "Error" for assistive technology; hidden until
// shown, keeping the room of one line so that the form does not move when it appears.
QLabel* errorLabel(QWidget* parent = nullptr, const QFont& font = caption());
// A line of secondary text in the caption font, named for assistive technology; hidden until
// shown.
QLabel* captionLine(const QString& name, QWidget* parent = nullptr);
void showLine(QLabel* label, const std::optional<QString>& text);

// A width in pixels laid out for the standard 12-pixel font, grown with a larger font.
int fontScaled(int pixels);

// Lays screen out as a centred column at most maxWidth wide (grown with the font), padded by 24, 14
// between its leading-aligned rows. Returns the column.
QVBoxLayout* centredColumn(QWidget* screen, int maxWidth);

// A thin horizontal rule in the palette's separator color.
QFrame* separatorLine(QWidget* parent = nullptr);

// A button showing only a symbol; name is its accessible name and, as written, its tooltip.
QToolButton* symbolButton(const QString& symbol, const QString& name, QWidget* parent = nullptr);

// The application icon, drawn at size.
QPixmap appIcon(int size, qreal devicePixelRatio);

} // namespace ringlore::ViewStyle
