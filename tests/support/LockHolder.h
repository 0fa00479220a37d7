#pragma once

#include <QProcess>
#include <QString>

namespace ringlore::test {

// Another process holding the lock (flock) of a file or folder, as another copy of the program
// writing there holds it, until release() or until the object goes.
class LockHolder {
public:
    explicit LockHolder(const QString& path)
    {
        m_process.start(QStringLiteral("flock"),
                        {path, QStringLiteral("-c"), QStringLiteral("echo held; read line")});
        // It says so once it holds the lock.
        m_holding = m_process.waitForReadyRead(30'000) &&
                    m_process.readAllStandardOutput().startsWith("held");
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool isHolding() const { return m_holding; }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the end of its input ends it
        m_process.waitForFinished(30'000);
        m_holding = false;
    }

private:
    QProcess m_process;
    bool m_holding = false;
};

} // namespace ringlore::test
