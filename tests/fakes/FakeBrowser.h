#pragma once

#include "support/RunTask.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace ringlore::test {

// What a browser tab ended up showing.
struct Page {
    int status = 0; // 0: no HTTP answer (refused, reset)
    QByteArray body;
};

// Plays the system browser: each opened address is fetched with an HTTP client that follows
// redirects, as a browser goes from Google's sign-in page back to the app.
class FakeBrowser {
public:
    // The opener a sign-in gets; it records the address, and visits it unless told not to.
    std::function<bool(const QUrl&)> opener(bool visits = true)
    {
        return [this, visits](const QUrl& url) {
            opened.append(url);
            if (visits)
                visit(url);
            return true;
        };
    }

    QNetworkReply* visit(const QUrl& url)
    {
        m_tabs.emplace_back(m_network.get(QNetworkRequest(url)));
        return m_tabs.back().get();
    }

    QNetworkReply* send(const QUrl& url, const QByteArray& method, const QByteArray& body = {})
    {
        m_tabs.emplace_back(m_network.sendCustomRequest(QNetworkRequest(url), method, body));
        return m_tabs.back().get();
    }

    // Waits for the tab to finish loading.
    static Page pageOf(QNetworkReply* tab)
    {
        waitUntil([tab] { return tab->isFinished(); });
        const QVariant status = tab->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return {status.isValid() ? status.toInt() : 0, tab->readAll()};
    }

    Page lastPage() { return pageOf(m_tabs.back().get()); }

    QList<QUrl> opened;

private:
    QNetworkAccessManager m_network;
    std::vector<std::unique_ptr<QNetworkReply>> m_tabs;
};

} // namespace ringlore::test
