/*
 * Supplies the shared look of the views: fonts scaled from the application font, text and surface
 * colors derived from the palette, and factories for labels, message boxes, rules and symbol
 * buttons. Text colors are computed once per palette and role in a small cache. PaletteFollower,
 * an event filter owned by the widget, reapplies a color choice whenever the widget or application
 * palette changes. Label and tooltip helpers route outside text through plain-text labels or
 * asWritten() so that it is never read as markup.
 */
#include "widgets/ViewStyle.h"

#include "widgets/Colors.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace ringlore::ViewStyle {

namespace {

// The point size is a multiple of the application font's, so the styles grow and shrink with it:
// at 10 pt, largeTitle is 20 pt and caption 8.5 pt.
QFont scaled(qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// Applies a color choice to a widget now and again whenever its palette changes, as it does
// when the application's palette does (a theme switch). Setting the same colors again
// changes nothing, so the change it makes itself ends there. Lives as long as the widget.
class PaletteFollower : public QObject {
public:
    // Parented to the widget, so Qt deletes it together with the widget. The choice is applied
    // once here before any palette event arrives.
    PaletteFollower(QWidget* widget, std::function<void(QWidget*)> apply)
        : QObject(widget), m_apply(std::move(apply))
    {
        m_apply(widget);
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            m_apply(static_cast<QWidget*>(watched));
        // Returning false lets the palette event go on to the widget as usual.
        return false;
    }

private:
    std::function<void(QWidget*)> m_apply;
};

// All three foreground roles are set, so the same color shows whether the widget draws its text as
// a label, an editor or a button.
void setForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QColor hueOf(TextRole role)
{
    switch (role) {
    case TextRole::secondary:
        return QColor(); // derived from the palette's own text
    case TextRole::error:
        return NamedColor::red();
    case TextRole::success:
        return NamedColor::green();
    case TextRole::accent:
        return accentBlue();
    }
    return {};
}

constexpr qreal minimumContrast = 4.5;

// The colors derived here follow the palette of enabled widgets, whatever group is current:
// a disabled list row still has a readable caption.
QColor active(const QPalette& palette, QPalette::ColorRole role)
{
    // Reading the Active group also keeps an inactive window's colors the same as an active one's.
    return palette.color(QPalette::Active, role);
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

// The result is made readable on every surface from textSurfaces() with a contrast of at least
// 4.5. The palette's own window text is passed to readableOn along with the start color.
QColor textColor(TextRole role, const QPalette& palette)
{
    // Rows ask for these colors as they paint: work each out once per palette.
    static QHash<std::pair<int, qint64>, QColor> known;
    const std::pair<int, qint64> key{int(role), palette.cacheKey()};
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    // The cache is emptied once it holds more than 64 entries, so it never exceeds 65 entries.
    if (known.size() > 64)
        known.clear();
    const std::vector<QColor> surfaces = textSurfaces(palette);
    const QColor text = active(palette, QPalette::WindowText);
    // Secondary text starts halfway between the text and the window and darkens (or, on dark
    // themes, lightens) only as far as it must.
    const QColor start = role == TextRole::secondary
                             ? mixed(text, active(palette, QPalette::Window), 0.5)
                             : hueOf(role);
    // Secondary text starts from a mix of text and window; the other roles start from their fixed
    // hue.
    return known[key] = readableOn(start, surfaces, minimumContrast, text);
}

void setTextRole(QWidget* widget, TextRole role)
{
    // Colors come from the palette the application gives this widget's class, not the widget's own
    // palette. setForeground itself changes the widget's palette, so reading the widget's own
    // palette would feed back into the result.
    new PaletteFollower(widget, [role](QWidget* w) {
        setForeground(w, textColor(role, QApplication::palette(w)));
    });
}

QColor sidebarBackground(const QPalette& palette)
{
    return mixed(active(palette, QPalette::Window), active(palette, QPalette::WindowText), 0.04);
}

QColor selectionFill(const QPalette& palette)
{
    QColor fill = accentBlue();
    // The selection fill is translucent, and dark palettes get a stronger alpha (90 against 46) so
    // the chosen row stays visible.
    fill.setAlpha(isDark(palette) ? 90 : 46);
    return fill;
}

QColor hoverFill(const QPalette& palette)
{
    QColor fill = active(palette, QPalette::Text);
    fill.setAlpha(14);
    return fill;
}

QColor quaternaryFill(const QPalette& palette)
{
    QColor fill = active(palette, QPalette::Text);
    fill.setAlpha(isDark(palette) ? 30 : 20);
    return fill;
}

QColor separator(const QPalette& palette)
{
    return mixed(active(palette, QPalette::Window), active(palette, QPalette::WindowText), 0.18);
}

// The translucent fills appear here composited over the opaque surface they are drawn on, since
// text contrast is measured against the blended color.
std::vector<QColor> textSurfaces(const QPalette& palette)
{
    const QColor base = active(palette, QPalette::Base);
    const QColor sidebar = sidebarBackground(palette);
    const QColor chosen = selectionFill(palette);
    return {active(palette, QPalette::Window),
            base,
            active(palette, QPalette::Button),
            sidebar,
            composited(chosen, base),
            composited(chosen, sidebar),
            composited(hoverFill(palette), base),
            composited(quaternaryFill(palette), active(palette, QPalette::Window))};
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString asWritten(const QString& text)
{
    // Plain text passes unchanged. Text that looks like markup is escaped and wrapped by
    // convertFromPlainText, so for example "<b>x</b>" shows with its angle brackets.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

QMessageBox* plainMessageBox(const QString& title, const QString& text,
                             const QString& informativeText, QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // The text format reaches the text only: the informative text is read as markup when it
    // looks like markup.
    box->setInformativeText(asWritten(informativeText));
    // Assistive technology gets the informative text unescaped, as the user wrote it.
    box->setAccessibleDescription(informativeText);
    return box;
}

QLabel* styledLabel(const QString& text, const QFont& font, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* errorLabel(QWidget* parent, const QFont& font)
{
    QLabel* label = styledLabel(QString(), font, parent);
    label->setAccessibleName(QStringLiteral("Error"));
    setTextRole(label, TextRole::error);
    // One line of text, measured as the label measures its wrapped text.
    const QRect wide(0, 0, 1000, 1000);
    label->setMinimumHeight(
        label->fontMetrics().boundingRect(wide, Qt::TextWordWrap, QStringLiteral("X")).height());
    QSizePolicy policy = label->sizePolicy();
    // With the size retained while hidden, hiding the empty error does not collapse its row.
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
    return label;
}

QLabel* captionLine(const QString& name, QWidget* parent)
{
    QLabel* label = styledLabel(QString(), caption(), parent);
    label->setAccessibleName(name);
    setTextRole(label, TextRole::secondary);
    label->hide();
    return label;
}

// nullopt hides the label. An empty string shows it with no text, which still keeps its line.
void showLine(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setAccessibleDescription(text.value_or(QString()));
    label->setVisible(text.has_value());
}

int fontScaled(int pixels)
{
    constexpr qreal standardPixelSize = 12;
    // QFontInfo reports the font's actual pixel size. At 16 px the scale is 16/12, so 300 becomes
    // 400; a font below 12 px is clamped to scale 1 and leaves widths unchanged.
    const qreal scale = QFontInfo(QApplication::font()).pixelSize() / standardPixelSize;
    return qRound(pixels * std::max<qreal>(1, scale));
}

QVBoxLayout* centredColumn(QWidget* screen, int maxWidth)
{
    auto* column = new QWidget(screen);
    column->setMaximumWidth(fontScaled(maxWidth));
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(14);

    auto* across = new QHBoxLayout;
    across->addStretch();
    // Stretch factor 1 lets the column take the width between the two side stretches up to its
    // maximum width. The outer stretches above and below centre it vertically.
    across->addWidget(column, 1);
    across->addStretch();
    auto* outer = new QVBoxLayout(screen);
    outer->addStretch();
    outer->addLayout(across);
    outer->addStretch();
    return rows;
}

QFrame* separatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain HLine frame draws with WindowText, so only that role is set. It is set from the
    // application palette for the line's class and recomputed on each palette change.
    new PaletteFollower(line, [](QWidget* w) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, separator(QApplication::palette(w)));
        w->setPalette(palette);
    });
    return line;
}

QToolButton* symbolButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    // The icon side is the font's line height, so the button scales with the font size.
    const int side = QFontMetrics(button->font()).height(); // grows with the font
    button->setIconSize(QSize(side, side));
    button->setAccessibleName(name);
    // The accessible name is given raw, while the tooltip gets the escaped form because tooltips
    // read markup.
    button->setToolTip(asWritten(name));
    return button;
}

QPixmap appIcon(int size, qreal devicePixelRatio)
{
    return QIcon(QStringLiteral(":/app/ringlore.svg")).pixmap(QSize(size, size), devicePixelRatio);
}

} // namespace ringlore::ViewStyle
