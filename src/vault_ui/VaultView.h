#pragma once

#include "vault_ui/VaultScreen.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace ringlore {
class UserPresence;
class VaultAudioPlayer;
class VaultStore;
} // namespace ringlore

namespace ringlore::vaultui {

class PresenceAvailability;

// The Private Space pane: owns its store and shows the create form, the new recovery key,
// the locked screen or the browser, following the store. A screen is built afresh each time
// the pane turns to it, so the fields are empty after every lock.
//
// Leaving the pane locks the store: the window closed (hidden, not minimised), the page
// changed on sign-out, another pane chosen, or the app quit. Keys, records and a recovery
// key still waiting to be confirmed go, and the pane starts again from a fresh screen.
//
// Whether the fingerprint unlock can be offered is asked each time the pane is shown, without
// waiting for the answer; the screens use the answer last given.
class VaultView : public QWidget {
    Q_OBJECT

public:
    using PlayerFactory = std::function<std::unique_ptr<VaultAudioPlayer>()>;

    // A pane over a new store from VaultStore::makeDefault (locked, no key pending), the
    // desktop's fingerprint reader and the system's audio output.
    static VaultView* makeDefault(QWidget* parent = nullptr);

    VaultView(std::unique_ptr<VaultStore> store, std::shared_ptr<UserPresence> presence,
              PlayerFactory players, QWidget* parent = nullptr);
    ~VaultView() override;

    VaultStore& store() const { return *m_store; }
    VaultScreen screen() const { return m_screen; }
    QWidget* screenWidget() const { return m_screenWidget; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleUpdate();
    void updateScreen();
    void replaceScreen();
    QWidget* buildScreen(VaultScreen screen);

    std::unique_ptr<VaultStore> m_store;
    PresenceAvailability* m_presence;
    PlayerFactory m_players;
    VaultScreen m_screen = VaultScreen::setup;
    QWidget* m_screenWidget = nullptr;
    bool m_updatePending = false;
};

} // namespace ringlore::vaultui
