#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace ringlore::ViewStyle {

namespace {

QFont scaled(qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont largeTitle()
{
    return scaled(2.0, QFont::Bold);
}

QFont title2()
{
    return scaled(1.35, QFont::Bold);
}

QFont title3()
{
    return scaled(1.15);
}

QFont headline()
{
    return scaled(1.0, QFont::DemiBold);
}

QFont subheadline()
{
    return scaled(0.9);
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

QPixmap appIcon(int size, qreal devicePixelRatio)
{
    return QIcon(QStringLiteral(":/app/ringlore.svg")).pixmap(QSize(size, size), devicePixelRatio);
}

} // namespace ringlore::ViewStyle
