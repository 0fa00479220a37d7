#include "app/RingloreApp.h"
#include "app/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ui/window/MainWindowPanes.h"
#include "vault/VaultAudioPlayer.h"
#include "vault/VaultWriter.h"
#include "vault_ui/VaultView.h"
#include "widgets/PaddedStyle.h"

#include <QApplication>
#include <QIcon>

namespace {

// The Private Space's views live above the main window's library; its pane is added here, a
// new one (with a new, locked store) each time the route is entered.
ringlore::PaneFactory withPrivateSpace(ringlore::PaneFactory panes)
{
    return [panes = std::move(panes)](ringlore::SidebarItem item, ringlore::MainWindowModel& window,
                                      ringlore::DetailStack& stack) -> QWidget* {
        if (item == ringlore::SidebarItem::privateSpace)
            return ringlore::vaultui::VaultView::makeDefault();
        return panes ? panes(item, window, stack) : nullptr;
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ringlore"));
    QCoreApplication::setApplicationName(QStringLiteral("Ringlore"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ringlore"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ringlore"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/ringlore.svg")));
    QApplication::setStyle(new ringlore::PaddedStyle(QApplication::style()->name()));

    ringlore::SingleInstance instance;
    if (!instance.claim())
        return 0;
    // Decrypted audio that a crash left behind goes before anything else runs.
    ringlore::VaultAudioPlayer::sweepLeftovers();

    ringlore::RingloreApp ringlore(ringlore::SyncEngine::defaultEnvironment(),
                                   std::make_shared<ringlore::SystemSignInProviders>(),
                                   withPrivateSpace(ringlore::mainWindowPanes()));
    QObject::connect(&instance, &ringlore::SingleInstance::showRequested, &ringlore,
                     &ringlore::RingloreApp::showMainWindow);
    // A later launch waits for this one to end rather than ask a window of it that is gone.
    QObject::connect(&ringlore.quitFlow(), &ringlore::QuitFlow::begun, &instance,
                     &ringlore::SingleInstance::beginQuitting);
    // The session's end and a terminal's Ctrl+C quit as Quit does, without a question.
    ringlore::TerminationSignals termination;
    QObject::connect(&termination, &ringlore::TerminationSignals::received, &ringlore,
                     &ringlore::RingloreApp::quitOnSignal);
    ringlore.start();
    const int status = app.exec();
    // The quit flow ended the loop once the writers were done or let go; a write under way is
    // never cut off, however long it takes.
    ringlore::VaultWriter::finishAll(std::nullopt);
    return status;
}
