#pragma once

// Holds stand-in programs while they run and looks at the freeze watchdog's
// flag meanwhile, from a thread of its own: the screen that started a held
// program is blocked on it, so what the flag says then is what the screen
// set around the call.

#include "Heartbeat.h"
#include "TestRoot.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class HeldPrograms
{
public:
    // Each named program is held at its first call from now on; a name
    // called twice in one HeldPrograms is held once.
    HeldPrograms(const TestRoot& root, const QStringList& names)
        : m_root(root)
        , m_names(names)
        , m_from(root.calls().size())
    {
        for (const QString& n : m_names)
            m_root.writeFile(holdFile(n), QByteArray());
        m_thread = std::thread([this] { run(); });
    }
    ~HeldPrograms()
    {
        m_stop = true;
        m_thread.join();
        for (const QString& n : m_names)
            QFile::remove(m_root.path(holdFile(n)));
    }
    HeldPrograms(const HeldPrograms&) = delete;
    HeldPrograms& operator=(const HeldPrograms&) = delete;

    // What the flag was while each program was held, by name; a program that
    // was never called is missing.
    QMap<QString, bool> flagWhileHeld() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    static QString holdFile(const QString& name)
    {
        return QStringLiteral("/sim/%1.hold").arg(name);
    }
    void run()
    {
        int next = m_from;
        while (!m_stop) {
            const QStringList calls = m_root.calls();
            for (; next < calls.size(); ++next) {
                const QString name = calls.at(next).section(QLatin1Char(' '), 0, 0);
                if (!m_names.contains(name))
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_seen.contains(name))
                    continue;
                // The program recorded its call and waits for its hold file.
                m_seen.insert(name, heartbeatHeld());
                QFile::remove(m_root.path(holdFile(name)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const TestRoot& m_root;
    const QStringList m_names;
    const int m_from;
    mutable std::mutex m_mutex;
    QMap<QString, bool> m_seen;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
