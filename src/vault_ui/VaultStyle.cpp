/*
 * Gives the Private Space screens their fonts, colours, labels and layout helpers. Fonts scale
 * from the application font, colours are fixed values, and labels show plain text. Error labels
 * start hidden, and showError sets their text and visibility together. Symbols come from drawn SVG
 * resources, with a theme icon preferred for a few names.
 */
#include "vault_ui/VaultStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace ringlore::vaultui::VaultStyle {

namespace {

QFont scaled(qreal factor, QFont::Weight weight = QFont::Normal)
{
    // Each font is the application font scaled by a factor: at 13 pt, title2 is 13 × 1.35 = 17.55
    // pt, bold.
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont title2()
{
    return scaled(1.35, QFont::Bold);
}

QFont headline()
{
    return scaled(1.0, QFont::DemiBold);
}

QFont callout()
{
    return scaled(0.95);
}

QFont caption()
{
    return scaled(0.85);
}

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system fixed font is set to the application font's size so it matches the text around
    // it.
    font.setPointSizeF(QApplication::font().pointSizeF());
    return font;
}

QColor secondaryText()
{
    return QColor(110, 110, 115);
}

QColor errorText()
{
    return QColor(215, 0, 21);
}

QColor doneGreen()
{
    return QColor(40, 167, 69);
}

QColor quaternaryFill()
{
    return QColor(116, 116, 128, 36);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text, so text containing angle brackets is never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* styledLabel(const QString& text, const QFont& font, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Sets all three roles so that labels, fields and buttons all take the colour.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

QLabel* errorLabel(QWidget* parent)
{
    QLabel* label = styledLabel(QString(), caption(), parent);
    label->setAccessibleName(QStringLiteral("Error"));
    setTextColour(label, errorText());
    label->hide();
    return label;
}

void showError(QLabel* label, const std::optional<QString>& error)
{
    // No value clears and hides the label; any value, even an empty one, shows it.
    label->setText(error.value_or(QString()));
    label->setAccessibleDescription(error.value_or(QString()));
    label->setVisible(error.has_value());
}

QVBoxLayout* centredColumn(QWidget* screen, int maxWidth)
{
    auto* column = new QWidget(screen);
    column->setMaximumWidth(maxWidth);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(14);

    // The stretches on both sides centre the column across. The column's stretch of 1 lets it grow
    // up to maxWidth, and the stretches above and below centre it vertically.
    auto* across = new QHBoxLayout;
    across->addStretch();
    across->addWidget(column, 1);
    across->addStretch();
    auto* outer = new QVBoxLayout(screen);
    outer->addStretch();
    outer->addLayout(across);
    outer->addStretch();
    return rows;
}

QIcon symbol(const QString& name)
{
    static const QHash<QString, QString> themeNames = {
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("lock"), QStringLiteral("system-lock-screen")},
    };
    const QIcon drawn(QStringLiteral(":/vault_symbols/%1.svg").arg(name));
    const QString themeName = themeNames.value(name);
    // Names without a theme entry use the drawn SVG. The others use the theme icon, falling back
    // to the drawn one when the theme lacks it.
    return themeName.isEmpty() ? drawn : QIcon::fromTheme(themeName, drawn);
}

QPixmap tintedSymbol(const QString& name, const QColor& colour, int size, qreal devicePixelRatio)
{
    QPixmap pixmap = symbol(name).pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the pixmap's alpha and replaces the colour of every painted pixel, so the
    // symbol takes the given colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical coordinates, so the device-independent size covers the whole
    // pixmap whatever its pixel ratio.
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), colour);
    return pixmap;
}

} // namespace ringlore::vaultui::VaultStyle
