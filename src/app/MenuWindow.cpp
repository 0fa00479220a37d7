/*
 * Builds the tray's popup menu as a frameless Qt::Popup widget and keeps it in step with the sync
 * engine. The constructor lays out a status row, two captions and the command buttons, then
 * connects three engine change signals to render, which rereads status, last summary and pending
 * count each time. popUp renders again before placing the window, so its size is current when the
 * position is clamped. Open and Settings hide the popup before emitting; Quit only forwards the
 * click.
 */
#include "app/MenuWindow.h"

#include "app/AppLog.h"
#include "app/MenuStatus.h"
#include "platform/RunDetached.h"
#include "sync/SyncEngine.h"
#include "widgets/ViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ringlore {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Flat buttons with left-aligned text, so they read as menu items rather than push buttons.
QPushButton* menuButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 6px; }"));
    return button;
}

// Draws the status dot at the screen's pixel ratio: at 2.0 the pixmap is 16 by 16 pixels, yet the
// painter and the layout still work in 8 by 8.
QPixmap dot(const QColor& color, qreal ratio)
{
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return pixmap;
}

} // namespace

MenuWindow::MenuWindow(SyncEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_engine(engine),
      m_dot(new QLabel(this)), m_status(ViewStyle::plainLabel(QString(), this)),
      m_summary(ViewStyle::plainLabel(QString(), this)),
      m_pending(ViewStyle::plainLabel(QString(), this)),
      m_syncNow(menuButton(QStringLiteral("Sync Now"), this))
{
    setObjectName(QStringLiteral("menu"));
    setWindowTitle(QStringLiteral("Ringlore"));
    // Width scales with the font, while the height follows the content through adjustSize in
    // render.
    setFixedWidth(ViewStyle::fontScaled(260));

    m_dot->setFixedSize(8, 8);
    m_status->setFont(ViewStyle::headline());
    m_status->setAccessibleName(QStringLiteral("Status"));
    for (QLabel* caption : {m_summary, m_pending}) {
        caption->setFont(ViewStyle::caption());
        caption->setWordWrap(true);
        ViewStyle::setTextRole(caption, ViewStyle::TextRole::secondary);
    }
    m_summary->setAccessibleName(QStringLiteral("Last call"));
    m_pending->setAccessibleName(QStringLiteral("Waiting to upload"));

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);

    QPushButton* open = menuButton(QStringLiteral("Open Ringlore"), this);
    QPushButton* settings = menuButton(QStringLiteral("Settings…"), this);
    QPushButton* quit = menuButton(QStringLiteral("Quit Ringlore Mac"), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(statusRow);
    layout->addWidget(m_summary);
    layout->addWidget(m_pending);
    layout->addWidget(divider(this));
    layout->addWidget(m_syncNow);
    layout->addWidget(open);
    layout->addWidget(settings);
    layout->addWidget(divider(this));
    layout->addWidget(quit);

    // The sync is started detached, with lcApp passed along; the menu learns of its progress only
    // through the engine's change signals.
    connect(m_syncNow, &QPushButton::clicked, this,
            [this] { runDetached(m_engine.syncNow(), lcApp); });
    connect(open, &QPushButton::clicked, this, [this] {
        hide();
        emit openMainWindowRequested();
    });
    connect(settings, &QPushButton::clicked, this, [this] {
        hide();
        emit openSettingsRequested();
    });
    connect(quit, &QPushButton::clicked, this, &MenuWindow::quitRequested);
    // Any of the three changes reruns the whole of render, so every row is drawn from one reading
    // of the engine.
    for (auto signal : {&SyncEngine::statusChanged, &SyncEngine::lastSummaryChanged,
                        &SyncEngine::pendingCountChanged})
        connect(&engine, signal, this, &MenuWindow::render);
    render();
}

void MenuWindow::render()
{
    const SyncStatus status = m_engine.status();
    m_dot->setPixmap(dot(menuDotColor(status), devicePixelRatioF()));
    m_status->setText(menuStatusText(status));
    const std::optional<QString> summary = m_engine.lastSummary();
    m_summary->setText(summary.value_or(QString()));
    // With no summary the row is hidden entirely, and the layout closes the gap.
    m_summary->setVisible(summary.has_value());
    const int pending = m_engine.pendingCount();
    m_pending->setText(QStringLiteral("Waiting to upload: %1").arg(pending));
    // The queue line shows only while uploads wait; at zero it is hidden.
    m_pending->setVisible(pending > 0);
    m_syncNow->setEnabled(menuSyncNowEnabled(status));
    adjustSize();
}

void MenuWindow::popUp(const QPoint& anchor)
{
    render();
    // Centres the window under the anchor: with a width of 260 and an anchor at x 1000, the left
    // edge lands at 870.
    QPoint at(anchor.x() - width() / 2, anchor.y());
    if (const QScreen* screen = QWidget::screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the window inside the available area: an anchor near the right edge pulls x back
        // to the area's right minus the width.
        at.setX(std::clamp(at.x(), area.left(), area.right() - width()));
        at.setY(std::clamp(at.y(), area.top(), area.bottom() - height()));
    }
    move(at);
    show();
    raise();
    activateWindow();
}

} // namespace ringlore
