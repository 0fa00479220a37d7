/*
 * Builds the Private Space window: a header with the backup menu, fingerprint switch and lock
 * button, a section picker, and the current SectionList. Caption lines for the notice, warning and
 * error sit around the list. render() keeps the header, captions and picker in step with
 * VaultBrowser and the store, and swaps the list when the section changes. present() opens the
 * dialog or file picker named by the browser's sheet state, and routes its outcome back into the
 * browser.
 */
#include "vault_ui/browser/VaultListView.h"

#include "vault/VaultAudioPlayer.h"
#include "vault/VaultStore.h"
#include "vault_ui/backups/BackupFileDialogs.h"
#include "vault_ui/backups/ExportView.h"
#include "vault_ui/backups/ImportView.h"
#include "vault_ui/browser/SectionList.h"
#include "vault_ui/browser/VaultBrowser.h"
#include "vault_ui/editors/ItemEditors.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

QLabel* captionLabel(QWidget* parent)
{
    // Caption labels start hidden; render() shows them only while their text is set.
    QLabel* label = ViewStyle::styledLabel(QString(), ViewStyle::caption(), parent);
    label->setContentsMargins(16, 0, 16, 6);
    label->hide();
    return label;
}

} // namespace

VaultListView::VaultListView(VaultStore& store, const PresenceAvailability& presence,
                             std::unique_ptr<VaultAudioPlayer> player, QWidget* parent)
    : QWidget(parent), m_browser(new VaultBrowser(store, presence, std::move(player), this)),
      m_notice(captionLabel(this)), m_warning(captionLabel(this)), m_error(captionLabel(this)),
      m_layout(new QVBoxLayout(this))
{
    m_notice->setAccessibleName(QStringLiteral("Notice"));
    ViewStyle::setTextRole(m_notice, ViewStyle::TextRole::secondary);
    m_warning->setAccessibleName(QStringLiteral("Warning"));
    ViewStyle::setTextRole(m_warning, ViewStyle::TextRole::secondary);
    m_error->setAccessibleName(QStringLiteral("Error"));
    ViewStyle::setTextRole(m_error, ViewStyle::TextRole::error);

    // A sunken horizontal line separating the header from the section picker.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // header() creates m_touchId and sectionPicker() creates m_sections; both must exist before
    // render() runs below.
    m_layout->addWidget(header());
    m_layout->addWidget(divider);
    m_layout->addWidget(sectionPicker());
    m_layout->addWidget(m_notice);
    // Under the list, so that the rows stay where they are as a warning or an error comes or
    // goes.
    m_layout->addWidget(m_warning);
    m_layout->addWidget(m_error);

    connect(m_browser, &VaultBrowser::changed, this, &VaultListView::render);
    connect(&store, &VaultStore::errorChanged, this, &VaultListView::render);
    connect(&store, &VaultStore::warningChanged, this, &VaultListView::render);
    connect(&store, &VaultStore::biometricEnabledChanged, this, &VaultListView::render);
    connect(m_browser, &VaultBrowser::sheetChanged, this, &VaultListView::present);
    render();
    // showSection() comes after render(): with m_list still null, render() skips the list swap,
    // and this call creates the first list.
    showSection();
}

// The sheets observe the store; let them go before the browser.
VaultListView::~VaultListView()
{
    delete m_presented;
}

QWidget* VaultListView::header()
{
    auto* bar = new QWidget(this);
    QLabel* title = ViewStyle::plainLabel(QStringLiteral("Private Space"), bar);
    title->setFont(ViewStyle::headline());

    QToolButton* backup = ViewStyle::symbolButton(QStringLiteral("square.and.arrow.up"),
                                                  QStringLiteral("Backup"), bar);
    // InstantPopup opens the menu on any click, and the style sheet hides the arrow that would
    // otherwise mark the button as a menu.
    backup->setPopupMode(QToolButton::InstantPopup);
    backup->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(backup);
    connect(menu->addAction(QStringLiteral("Import iPhone backup…")), &QAction::triggered,
            m_browser, &VaultBrowser::startImport);
    connect(menu->addAction(QStringLiteral("Export backup…")), &QAction::triggered, m_browser,
            &VaultBrowser::startExport);
    backup->setMenu(menu);

    // The symbol, tooltip and visibility here are placeholders until render() sets them from the
    // browser.
    m_touchId = ViewStyle::symbolButton(QStringLiteral("touchid.slash"), QString(), bar);
    connect(m_touchId, &QToolButton::clicked, m_browser, &VaultBrowser::toggleTouchId);
    QToolButton* lock =
        ViewStyle::symbolButton(QStringLiteral("lock"), QStringLiteral("Lock Private Space"), bar);
    connect(lock, &QToolButton::clicked, m_browser, &VaultBrowser::lock);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(backup);
    layout->addWidget(m_touchId);
    layout->addWidget(lock);
    return bar;
}

QWidget* VaultListView::sectionPicker()
{
    auto* picker = new QWidget(this);
    picker->setAccessibleName(QStringLiteral("Section"));
    m_sections = new QButtonGroup(picker);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (VaultSection section : allVaultSections) {
        auto* segment = new QPushButton(rawValue(section), picker);
        segment->setCheckable(true);
        segment->setChecked(section == m_browser->section());
        segment->setAccessibleName(rawValue(section));
        // The button id is the section's integer value, so VaultSection(id) in the click handler
        // and button(int(section)) in render() both map back to the same section.
        m_sections->addButton(segment, int(section));
        segments->addWidget(segment);
    }
    connect(m_sections, &QButtonGroup::idClicked, m_browser,
            [this](int id) { m_browser->setSection(VaultSection(id)); });

    auto* layout = new QHBoxLayout(picker);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addStretch();
    layout->addLayout(segments);
    layout->addStretch();
    return picker;
}

void VaultListView::render()
{
    m_touchId->setVisible(m_browser->showsTouchIdSwitch());
    m_touchId->setIcon(Symbols::icon(m_browser->touchIdSymbol()));
    m_touchId->setToolTip(m_browser->touchIdTooltip());
    m_touchId->setAccessibleName(m_browser->touchIdTooltip());

    ViewStyle::showLine(m_notice, m_browser->notice());
    ViewStyle::showLine(m_warning, m_browser->store().warning());
    ViewStyle::showLine(m_error, m_browser->error());

    // The group is exclusive by default, so checking the current section's button unchecks the
    // others. This keeps the picker in step when the section changes from code.
    m_sections->button(int(m_browser->section()))->setChecked(true);
    // Only a change of section replaces the list; changes to notice, error or fingerprint state
    // leave it in place.
    if (m_list && m_list->section() != m_browser->section())
        showSection();
}

void VaultListView::showSection()
{
    if (m_list) {
        m_list->hide();
        // The old list is deleted later because this can run inside a signal raised by one of its
        // own widgets.
        m_list->deleteLater();
    }
    m_list = new SectionList(*m_browser, m_browser->section(), this);
    // Inserted just above the warning, between the notice and the warning, with stretch 1 so the
    // list takes all the spare height.
    m_layout->insertWidget(m_layout->indexOf(m_warning), m_list, 1);
}

void VaultListView::present()
{
    using Sheet = VaultBrowser::Sheet;
    VaultStore& store = m_browser->store();
    QDialog* sheet = nullptr;
    switch (m_browser->sheet()) {
    case Sheet::none:
        return;
    case Sheet::noteEditor:
        sheet = new NoteEditor(store, m_browser->editingNote(), this);
        break;
    case Sheet::promiseEditor:
        sheet = new PromiseEditor(store, this);
        break;
    case Sheet::contactEditor:
        sheet = new ContactEditor(store, this);
        break;
    case Sheet::exportBackup: {
        // The callbacks check through a QPointer, so they do nothing once the browser is gone.
        QPointer<VaultBrowser> browser(m_browser);
        sheet = new ExportView(
            store,
            [browser](const QString& warning) {
                if (browser)
                    browser->showExportWarning(warning);
            },
            this);
        break;
    }
    case Sheet::importBackup: {
        QPointer<VaultBrowser> browser(m_browser);
        sheet = new ImportView(
            store, m_browser->importPath().value_or(QString()),
            [browser](const VaultStore::RestoreSummary& summary) {
                if (browser)
                    browser->showImportNotice(summary);
            },
            this);
        break;
    }
    case Sheet::importPicker: {
        QFileDialog* picker = BackupFileDialogs::openDialog(this);
        // The result goes back through importPicked, not sheetClosed. A picked file then presents
        // the import sheet, which re-enters present() from inside this handler.
        connect(picker, &QFileDialog::finished, m_browser, [this, picker](int result) {
            const QStringList files = picker->selectedFiles();
            std::optional<QString> path;
            // Only an accepted dialog with at least one file counts; the first selected file is
            // used.
            if (result == QDialog::Accepted && !files.isEmpty())
                path = files.first();
            m_browser->importPicked(path);
        });
        m_presented = picker;
        picker->open();
        return;
    }
    }
    // Every other sheet reports its closing so the browser returns to Sheet::none, and clears the
    // import path after an import.
    connect(sheet, &QDialog::finished, m_browser, &VaultBrowser::sheetClosed);
    m_presented = sheet;
    // open() shows the dialog window-modally and returns at once; results come back through the
    // signals wired above.
    sheet->open();
}

} // namespace ringlore::vaultui
