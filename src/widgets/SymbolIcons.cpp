/*
 * Builds icons from the program's own symbol drawings, tinted to the application palette, and
 * prefers the icon theme's drawing for a few generic actions. icon() wraps a PaletteSymbolEngine,
 * which picks a palette color for the icon mode each time it paints and asks tinted() for a
 * drawing filled with that color. tinted() keeps results in the global pixmap cache under a key
 * that holds the symbol, color, size and pixel ratio. A theme or palette switch therefore yields
 * new pixmaps without any explicit invalidation.
 */
#include "widgets/SymbolIcons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

namespace ringlore::Symbols {

namespace {

QString drawingPath(const QString& symbol)
{
    // Symbols are looked up as SVG files in the Qt resource tree, for example "plus" becomes
    // ":/symbols/plus.svg".
    return QStringLiteral(":/symbols/%1.svg").arg(symbol);
}

// Our drawing filled with one color of the application palette at paint time, so that it
// follows a switch between light and dark.
class PaletteSymbolEngine : public QIconEngine {
public:
    explicit PaletteSymbolEngine(QString symbol) : m_symbol(std::move(symbol)) {}

    // The drawing is square, so a non-square request takes the shorter side: 32 by 20 gives a 20
    // by 20 pixmap.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return tinted(m_symbol, color(mode), std::min(size.width(), size.height()), 1.0);
    }

    // tinted() is asked for device pixels at ratio 1. The pixmap is then relabelled with the
    // painter's ratio, so a 16 by 16 rect at ratio 2 draws a 32 by 32 pixmap that covers 16 by 16
    // logical pixels, centred in rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        QRect target(QPoint(0, 0), drawn.deviceIndependentSize().toSize());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, drawn);
    }

    QIconEngine* clone() const override { return new PaletteSymbolEngine(m_symbol); }
    QString key() const override { return QStringLiteral("ringlore-symbol"); }
    QString iconName() override { return m_symbol; }

private:
    // The palette is read at each call rather than stored, which is what makes a light/dark switch
    // show on the next paint. Active icons share the Normal color.
    static QColor color(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::ButtonText);
        case QIcon::Selected:
            return palette.color(QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::ButtonText);
    }

    QString m_symbol;
};

} // namespace

QString themeName(const QString& symbol)
{
    // Only actions whose theme icons mean exactly what ours do: a theme's drawings for the
    // others (calls, locks, people) often mean something else.
    static const QHash<QString, QString> names = {
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
    };
    // Unknown symbols get an empty QString, which icon() takes to mean that no theme icon is asked
    // for.
    return names.value(symbol);
}

QIcon icon(const QString& symbol)
{
    const QIcon drawn(new PaletteSymbolEngine(symbol));
    const QString name = themeName(symbol);
    // When the theme has no icon of that name, fromTheme falls back to the palette-tinted drawing.
    return name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn);
}

QPixmap tinted(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("ringlore-symbol:%1:%2:%3:%4")
                            .arg(symbol, color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    // A cache hit returns at once; the cache may evict entries, in which case the drawing is
    // rendered again.
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QIcon(drawingPath(symbol)).pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the drawing's alpha and replaces its color. The outline stays as drawn while
    // every opaque pixel takes the given color.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Painting on a pixmap with a device pixel ratio works in logical coordinates, so the fill
    // rect uses the device-independent size to cover every pixel.
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), color);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace ringlore::Symbols
