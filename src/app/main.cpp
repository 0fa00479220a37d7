#include "app/RingloreApp.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ringlore"));
    QCoreApplication::setApplicationName(QStringLiteral("Ringlore"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ringlore"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ringlore"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/ringlore.svg")));

    ringlore::SingleInstance instance;
    if (!instance.claim())
        return 0;

    ringlore::RingloreApp ringlore(ringlore::SyncEngine::defaultEnvironment(),
                                   std::make_shared<ringlore::SystemSignInProviders>(), {});
    QObject::connect(&instance, &ringlore::SingleInstance::showRequested, &ringlore,
                     &ringlore::RingloreApp::showMainWindow);
    ringlore.start();
    return app.exec();
}
