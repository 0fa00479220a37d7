// Runs the fake backend as a local stand-in for the identity service and Firestore:
//   ringlore_fake_backend [--port N] [--api-key KEY] [--account EMAIL:PASSWORD[:USERID]]...
// Point the app at it with FIREBASE_AUTH_EMULATOR_HOST and FIRESTORE_EMULATOR_HOST set to
// 127.0.0.1:N. Without --api-key any key is accepted.
#include "fakes/FakeBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Port on 127.0.0.1 (0: any free one)."), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("api-key"), QStringLiteral("The Web API key to require."),
                      QStringLiteral("KEY")});
    parser.addOption({QStringLiteral("account"), QStringLiteral("An e-mail account to accept."),
                      QStringLiteral("EMAIL:PASSWORD[:USERID]")});
    parser.process(app);

    ringlore::test::FakeBackend backend;
    backend.setApiKey(parser.value(QStringLiteral("api-key")));
    for (const QString& account : parser.values(QStringLiteral("account"))) {
        const QStringList parts = account.split(u':');
        if (parts.size() < 2 || parts.size() > 3) {
            std::fprintf(stderr, "bad --account value\n");
            return 2;
        }
        backend.addAccount(parts[0], parts[1], parts.value(2));
    }
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535 || !backend.listen(quint16(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", unsigned(backend.port()));
    std::fflush(stdout);
    return app.exec();
}
