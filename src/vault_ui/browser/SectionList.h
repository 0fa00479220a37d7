#pragma once

#include "vault_ui/browser/VaultSection.h"

#include <QWidget>

namespace ringlore::vaultui {

class VaultBrowser;

// The content of one section of the browser: the add button for notes, contacts and
// promises, then the store's items in its order, or a centred placeholder when there are
// none. Rows follow the store's published list (and, for audio, the clip that plays).
class SectionList : public QWidget {
    Q_OBJECT

public:
    SectionList(VaultBrowser& browser, VaultSection section, QWidget* parent = nullptr);

    VaultSection section() const { return m_section; }

private:
    void rebuild();
    QWidget* addBar();
    QWidget* list();
    QWidget* placeholder();
    int itemCount() const;

    VaultBrowser& m_browser;
    VaultSection m_section;
    QWidget* m_content = nullptr;
};

} // namespace ringlore::vaultui
