#include "widgets/PaddedStyle.h"

#include <QStyleOptionButton>

namespace ringlore {

PaddedStyle::PaddedStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

QSize PaddedStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                    const QSize& size, const QWidget* widget) const
{
    QSize styled = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button || button->text.isEmpty())
        return styled;
    const int line = option->fontMetrics.height();
    // size is the label's own extent (text and icon); the padding goes around it.
    styled.setWidth(std::max(styled.width(), size.width() + line * 3 / 2));
    styled.setHeight(std::max(styled.height(), line * 7 / 4));
    return styled;
}

} // namespace ringlore
