#include "widgets/Colors.h"

#include "Palettes.h"
#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

struct NamedPalette {
    const char* name;
    QPalette palette;
};

std::vector<NamedPalette> palettes()
{
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

// Restores the application palette a test changes.
class ApplicationPalette {
public:
    ApplicationPalette() : m_saved(QApplication::palette()) {}
    ~ApplicationPalette() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

} // namespace

TEST(Colors, ContrastRatioAsWcagDefinesIt)
{
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    EXPECT_EQ(composited(QColor(0, 0, 0, 0), Qt::white), QColor(Qt::white));
    const QColor grey = readableOn(QColor(200, 200, 200), {Qt::white}, 4.5, Qt::black);
    EXPECT_GE(contrastRatio(grey, Qt::white), 4.5);
    EXPECT_GT(grey.lightness(), 90); // moved only as far as it had to
    EXPECT_EQ(grey.red(), grey.blue());
}

// Body text, captions and every colored text role reach WCAG AA (4.5:1) on every surface
// the views draw text on, in the light and the dark palette alike.
TEST(Colors, EveryTextRoleReadsOnEverySurfaceInLightAndDark)
{
    using ViewStyle::TextRole;
    for (const NamedPalette& named : palettes()) {
        const QPalette& palette = named.palette;
        const std::vector<QColor> surfaces = ViewStyle::textSurfaces(palette);
        ASSERT_GE(surfaces.size(), 6u);
        const std::pair<const char*, QColor> texts[] = {
            {"window text", palette.color(QPalette::WindowText)},
            {"text", palette.color(QPalette::Text)},
            {"secondary", ViewStyle::textColor(TextRole::secondary, palette)},
            {"error", ViewStyle::textColor(TextRole::error, palette)},
            {"success", ViewStyle::textColor(TextRole::success, palette)},
            {"accent", ViewStyle::textColor(TextRole::accent, palette)},
        };
        for (const auto& [role, color] : texts) {
            for (std::size_t i = 0; i < surfaces.size(); ++i) {
                EXPECT_GE(contrastRatio(color, surfaces[i]), 4.5)
                    << named.name << ": " << role << " " << color.name().toStdString()
                    << " on surface " << i << " " << surfaces[i].name().toStdString();
            }
        }
    }
}

// The sidebar and captions follow the theme: dark surfaces and light text in the dark
// palette, where the light palette's greys would be unreadable.
TEST(Colors, SurfacesAndCaptionsTurnDarkWithThePalette)
{
    const QPalette dark = darkPalette();
    const QPalette light = lightPalette();
    EXPECT_TRUE(isDark(dark));
    EXPECT_FALSE(isDark(light));
    EXPECT_LT(ViewStyle::sidebarBackground(dark).lightness(), 100);
    EXPECT_GT(ViewStyle::sidebarBackground(light).lightness(), 200);
    const QColor lightCaption = ViewStyle::textColor(ViewStyle::TextRole::secondary, light);
    EXPECT_LT(contrastRatio(lightCaption, dark.color(QPalette::Window)), 4.5);
    EXPECT_GT(ViewStyle::textColor(ViewStyle::TextRole::secondary, dark).lightness(),
              dark.color(QPalette::Window).lightness());
}

TEST(Colors, ATextRoleFollowsTheApplicationPaletteWhenTheThemeChanges)
{
    const ApplicationPalette restore;
    QWidget window;
    QLabel caption(&window);
    ViewStyle::setTextRole(&caption, ViewStyle::TextRole::secondary);
    QLabel error(&window);
    ViewStyle::setTextRole(&error, ViewStyle::TextRole::error);
    window.show();
    for (const NamedPalette& named : palettes()) {
        SCOPED_TRACE(named.name);
        QApplication::setPalette(named.palette);
        QCoreApplication::processEvents(); // the change reaches the widgets through the window
        EXPECT_EQ(caption.palette().color(QPalette::WindowText),
                  ViewStyle::textColor(ViewStyle::TextRole::secondary, named.palette));
        EXPECT_EQ(error.palette().color(QPalette::WindowText),
                  ViewStyle::textColor(ViewStyle::TextRole::error, named.palette));
    }
}

// The room of the error line is kept while it is hidden, so a form does not move when a
// message appears.
TEST(Colors, TheErrorLineKeepsItsRoomWhileHidden)
{
    QWidget form;
    QLabel* error = ViewStyle::errorLabel(&form);
    EXPECT_FALSE(error->isVisibleTo(&form));
    EXPECT_TRUE(error->sizePolicy().retainSizeWhenHidden());
    EXPECT_GE(error->minimumHeight(), QFontMetrics(error->font()).height());
    ViewStyle::showLine(error, QStringLiteral("Wrong passphrase."));
    EXPECT_TRUE(error->isVisibleTo(&form));
    EXPECT_EQ(error->accessibleDescription(), "Wrong passphrase.");
}
