#include "account/LoopbackRedirect.h"

#include "fakes/FakeBrowser.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;
using namespace std::chrono_literals;

namespace {

const QString state = QStringLiteral("s-0123456789abcdef");

struct Listening {
    LoopbackRedirect redirect{state, 10min}; // the bound only guards against a hang
    FakeBrowser browser;

    // listen() must succeed before redirectUri() carries a usable port.
    Listening() { EXPECT_TRUE(redirect.listen()); }

    QUrl at(const QString& pathAndQuery) const
    {
        return QUrl(redirect.redirectUri().chopped(1) + pathAndQuery);
    }
    Page get(const QString& pathAndQuery)
    {
        return FakeBrowser::pageOf(browser.visit(at(pathAndQuery)));
    }
};

} // namespace

TEST(FirstQueryValue, ReadsTheFirstItemSoNamedDecoded)
{
    // The first item named "code" that has "=" counts, and its value is decoded: "%2F" becomes "/"
    // but "+" stays "+". A bare "code" hides any later one. Names are compared after decoding, so
    // "c%6Fde" matches.
    const struct {
        const char* url;
        std::optional<QString> code;
    } cases[] = {
        {"http://h/?code=4%2Fa+b&code=second", QStringLiteral("4/a+b")},
        {"http://h/?scope=x&code=", QString()},
        {"http://h/?code&code=later", std::nullopt},
        {"http://h/?codes=x", std::nullopt},
        {"http://h/", std::nullopt},
        {"http://h/?c%6Fde=named+encoded", QStringLiteral("named+encoded")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstQueryValue(QUrl(QString::fromLatin1(c.url)), u"code"), c.code) << c.url;
}

TEST(LoopbackRedirect, ListensOnTheLoopbackAddressAtAFreshPort)
{
    Listening one;
    Listening two;
    const QUrl uri(one.redirect.redirectUri());
    EXPECT_EQ(uri.scheme(), u"http");
    EXPECT_EQ(uri.host(), u"127.0.0.1");
    EXPECT_EQ(uri.path(), u"/");
    EXPECT_GT(uri.port(), 0);
    // Two listeners open at once must get different ports.
    EXPECT_NE(uri.port(), QUrl(two.redirect.redirectUri()).port());

    // Not reachable through any other address of this machine.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket probe;
        probe.connectToHost(address, quint16(uri.port()));
        EXPECT_FALSE(probe.waitForConnected(5000)) << address.toString().toStdString();
    }
}

TEST(LoopbackRedirect, OtherRequestsAreRefusedAndTheWaitGoesOn)
{
    Listening l;
    const QByteArray bigQuery(70 * 1024, 'x');
    const QString matching = QStringLiteral("?state=") + state + QStringLiteral("&code=c");
    const struct {
        QString target;
        QByteArray method;
        int status;
    } refused[] = {
        {QStringLiteral("/?state=other&code=c"), "GET", 400},
        {QStringLiteral("/?code=c"), "GET", 400},
        {QStringLiteral("/?state&code=c"), "GET", 400},
        {QStringLiteral("/favicon.ico") + matching, "GET", 400},
        {QStringLiteral("/") + matching, "POST", 400},
        // A request head too long for a redirect only loses its connection.
        {QStringLiteral("/?pad=") + QString::fromLatin1(bigQuery) + u'&' + matching.mid(1), "GET",
         0},
    };
    for (const auto& r : refused) {
        // send() lets the method vary, so a POST can be tried.
        const Page page = FakeBrowser::pageOf(l.browser.send(l.at(r.target), r.method));
        EXPECT_EQ(page.status, r.status) << r.target.left(60).toStdString();
        EXPECT_FALSE(page.body.contains(state.toLatin1())); // nothing of the request echoed
    }

    // After every refusal the listener is still waiting and takes the matching request.
    const Page accepted = l.get(QStringLiteral("/") + matching);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_TRUE(accepted.body.contains("You can close this window"));
    const std::optional<QUrl> url = runTask(l.redirect.callback());
    ASSERT_TRUE(url);
    EXPECT_EQ(firstQueryValue(*url, u"code"), u"c");
}

TEST(LoopbackRedirect, AcceptsOneRequestThenStopsListening)
{
    Listening l;
    const QString matching = QStringLiteral("/?state=") + state + QStringLiteral("&code=first");
    EXPECT_EQ(l.get(matching).status, 200);
    const std::optional<QUrl> url = runTask(l.redirect.callback());
    ASSERT_TRUE(url);
    EXPECT_EQ(firstQueryValue(*url, u"code"), u"first");

    const Page second = l.get(QStringLiteral("/?state=") + state + QStringLiteral("&code=2"));
    EXPECT_EQ(second.status, 0); // connection refused: nothing listens any more
    // Asking again returns the URL already received instead of waiting for another request.
    EXPECT_EQ(runTask(l.redirect.callback()), url);
}

TEST(LoopbackRedirect, ATimeoutOrACancelEndsTheWaitWithNothing)
{
    LoopbackRedirect timed(state, 1ms);
    ASSERT_TRUE(timed.listen());
    EXPECT_EQ(runTask(timed.callback()), std::nullopt);

    Listening l;
    // The cancel is queued, so it runs only after callback() has started waiting.
    QTimer::singleShot(0, &l.redirect, &LoopbackRedirect::cancel);
    EXPECT_EQ(runTask(l.redirect.callback()), std::nullopt);
    // After a cancel the port is closed, so the browser sees no answer at all.
    EXPECT_EQ(l.get(QStringLiteral("/?state=") + state + QStringLiteral("&code=c")).status, 0);
}
