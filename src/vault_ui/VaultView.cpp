#include "vault_ui/VaultView.h"

#include "platform/FprintdPresence.h"
#include "vault/VaultAudioPlayer.h"
#include "vault/VaultStore.h"
#include "vault_ui/PresenceAvailability.h"
#include "vault_ui/browser/VaultListView.h"
#include "vault_ui/setup/RecoveryKeyView.h"
#include "vault_ui/setup/SetupView.h"
#include "vault_ui/setup/UnlockView.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace ringlore::vaultui {

VaultView* VaultView::makeDefault(QWidget* parent)
{
    return new VaultView(
        VaultStore::makeDefault(), std::make_shared<FprintdPresence>(),
        [] { return std::make_unique<VaultAudioPlayer>(); }, parent);
}

VaultView::VaultView(std::unique_ptr<VaultStore> store, std::shared_ptr<UserPresence> presence,
                     PlayerFactory players, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)),
      m_presence(new PresenceAvailability(std::move(presence), this)), m_players(std::move(players))
{
    setWindowTitle(QStringLiteral("Private Space"));
    setAccessibleName(QStringLiteral("Private Space"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    for (auto changed : {&VaultStore::isLockedChanged, &VaultStore::isSetupChanged,
                         &VaultStore::lastRecoveryKeyChanged})
        connect(m_store.get(), changed, this, &VaultView::scheduleUpdate);
    m_screen = vaultScreen(*m_store);
    m_screenWidget = buildScreen(m_screen);
    layout->addWidget(m_screenWidget);
}

// The screens observe the store: let them go first. Then the store locks, as on leaving.
VaultView::~VaultView()
{
    delete m_screenWidget;
    m_store->disconnect(this);
    m_store->lock();
}

void VaultView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_presence->refresh();
}

// Hidden by the program, the pane was left: its window closed, its page changed on sign-out,
// another pane chosen. A minimised window hides its widgets spontaneously; the user is still
// there.
void VaultView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // The screen lets go of what it shows (a recovery key) before the store overwrites it.
    delete std::exchange(m_screenWidget, nullptr);
    m_store->lock();
    replaceScreen();
}

// An operation publishes several fields one after the other; the screen is chosen once it
// has returned, from the state it ended in.
void VaultView::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &VaultView::updateScreen);
}

void VaultView::updateScreen()
{
    m_updatePending = false;
    if (vaultScreen(*m_store) != m_screen)
        replaceScreen();
}

void VaultView::replaceScreen()
{
    m_screen = vaultScreen(*m_store);
    delete m_screenWidget;
    m_screenWidget = buildScreen(m_screen);
    layout()->addWidget(m_screenWidget);
    if (isVisible() && m_screenWidget->focusProxy())
        m_screenWidget->setFocus();
}

QWidget* VaultView::buildScreen(VaultScreen screen)
{
    switch (screen) {
    case VaultScreen::setup:
        return new SetupView(*m_store, this);
    case VaultScreen::recoveryKey:
        return new RecoveryKeyView(*m_store, *QGuiApplication::clipboard(), this);
    case VaultScreen::unlock:
        return new UnlockView(*m_store, *m_presence, this);
    case VaultScreen::browser:
        return new VaultListView(*m_store, *m_presence, m_players(), this);
    }
    return nullptr;
}

} // namespace ringlore::vaultui
