#include "widgets/SymbolIcons.h"

#include "Palettes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QColor themeColor(255, 0, 255);

// An icon theme whose icons are solid squares: it offers the names our table once took for
// calls, locks and the like, each meaning something else there.
class SquareTheme {
public:
    SquareTheme()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("square/16x16/actions"));
        QFile index(root.filePath(QStringLiteral("square/index.theme")));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=square\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(themeColor);
        for (const char* name : {"document-open-recent", "system-lock-screen", "changes-prevent",
                                 "call-start", "avatar-default", "view-refresh"})
            square.save(root.filePath(
                QStringLiteral("square/16x16/actions/%1.png").arg(QString::fromLatin1(name))));
        m_paths = QIcon::themeSearchPaths();
        m_name = QIcon::themeName();
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName(QStringLiteral("square"));
    }
    ~SquareTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    QString m_name;
};

bool isThemeSquare(const QImage& image)
{
    return image.pixelColor(0, 0) == themeColor;
}

// The color of the drawing's opaque pixels; invalid when it has none or several.
QColor inkOf(const QImage& image)
{
    QColor ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 255)
                continue;
            if (ink.isValid() && pixel != ink)
                return {};
            ink = pixel;
        }
    }
    return ink;
}

} // namespace

// Whatever the desktop's icon theme calls these names, the sidebar and buttons show our own
// drawings of calls, the clock and locks; only generic actions take the theme's icon.
TEST(SymbolIcons, MeaningfulSymbolsAreOursWhateverTheIconTheme)
{
    const SquareTheme theme;
    for (const char* symbol :
         {"clock.fill", "lock", "lock.fill", "phone", "person.crop.circle.fill"}) {
        SCOPED_TRACE(symbol);
        const QString name = QString::fromLatin1(symbol);
        EXPECT_FALSE(isThemeSquare(Symbols::tinted(name, Qt::black, 16, 1).toImage()));
        EXPECT_FALSE(isThemeSquare(Symbols::icon(name).pixmap(16).toImage()));
    }
    EXPECT_TRUE(
        isThemeSquare(Symbols::icon(QStringLiteral("arrow.clockwise")).pixmap(16).toImage()));
    // Tinting never turns a theme's icon into a silhouette of another meaning.
    EXPECT_FALSE(isThemeSquare(
        Symbols::tinted(QStringLiteral("arrow.clockwise"), themeColor, 16, 1).toImage()));
}

// Monochrome symbols are drawn in the palette's button text color, and follow a switch
// between light and dark.
TEST(SymbolIcons, MonochromeSymbolsTakeThePalettesTextColor)
{
    const QPalette saved = QApplication::palette();
    const QIcon google = Symbols::icon(QStringLiteral("g.circle"));
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        EXPECT_EQ(inkOf(google.pixmap(24).toImage()), palette.color(QPalette::ButtonText));
        EXPECT_EQ(inkOf(google.pixmap(QSize(24, 24), QIcon::Disabled).toImage()),
                  palette.color(QPalette::Disabled, QPalette::ButtonText));
    }
    QApplication::setPalette(saved);
}
