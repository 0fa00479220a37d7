#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ringlore {
class VaultAudioPlayer;
class VaultStore;
} // namespace ringlore

namespace ringlore::vaultui {

class PresenceAvailability;
class SectionList;
class VaultBrowser;

// The unlocked Private Space: header with the backup menu, the fingerprint switch and the
// lock button; the section picker; the import notice; the selected section's list; the store's
// warning and last error. Presents the item editors, the backup sheets and the file picker.
class VaultListView : public QWidget {
    Q_OBJECT

public:
    VaultListView(VaultStore& store, const PresenceAvailability& presence,
                  std::unique_ptr<VaultAudioPlayer> player, QWidget* parent = nullptr);
    ~VaultListView() override;

    VaultBrowser& browser() const { return *m_browser; }
    // The sheet or picker on screen, if any.
    QDialog* presented() const { return m_presented; }

private:
    QWidget* header();
    QWidget* sectionPicker();
    void render();
    void showSection();
    void present();

    VaultBrowser* m_browser;
    QToolButton* m_touchId = nullptr;
    QButtonGroup* m_sections = nullptr;
    QLabel* m_notice;
    QLabel* m_warning;
    QLabel* m_error;
    QVBoxLayout* m_layout;
    SectionList* m_list = nullptr;
    QPointer<QDialog> m_presented;
};

} // namespace ringlore::vaultui
