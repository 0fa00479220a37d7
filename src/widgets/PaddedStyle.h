#pragma once

#include <QProxyStyle>

namespace ringlore {

// The desktop's own style, with push buttons padded from the font: a label keeps room of
// about three quarters of a line on either side whatever the font size, where some styles
// leave a fixed few pixels.
class PaddedStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps the style of the given name (the one the application runs with).
    explicit PaddedStyle(const QString& baseStyleName);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

} // namespace ringlore
