#include "widgets/SymbolIcons.h"

#include <QHash>
#include <QPainter>

namespace ringlore::Symbols {

QString themeName(const QString& symbol)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("phone"), QStringLiteral("call-start")},
        {QStringLiteral("phone.down.fill"), QStringLiteral("call-stop")},
        {QStringLiteral("clock.fill"), QStringLiteral("document-open-recent")},
        {QStringLiteral("person.2.fill"), QStringLiteral("system-users")},
        {QStringLiteral("star.fill"), QStringLiteral("starred")},
        {QStringLiteral("note.text"), QStringLiteral("text-x-generic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("avatar-default")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("preferences-system")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblem-synchronizing")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-offline")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("lock"), QStringLiteral("system-lock-screen")},
    };
    return names.value(symbol);
}

QIcon icon(const QString& symbol)
{
    const QIcon drawn(QStringLiteral(":/symbols/%1.svg").arg(symbol));
    const QString name = themeName(symbol);
    return name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn);
}

QPixmap tinted(const QString& symbol, const QColor& colour, int size, qreal devicePixelRatio)
{
    QPixmap pixmap = icon(symbol).pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), colour);
    return pixmap;
}

} // namespace ringlore::Symbols
