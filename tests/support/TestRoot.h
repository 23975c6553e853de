#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh platform root for one test: a copy of the staged installed tree
// (databases, images, the stand-in programs; the buzzer tool Chirpd is the
// recording stand-in, so its runs show in calls()) in a temporary folder, made the
// process's platform root (HxRoot::setRoot; the environment and the working
// directory are left alone). The previous root is put back when the object goes.
class TestRoot {
public:
    TestRoot();
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    QString root() const;                   // the HX_ROOT folder
    QString path(const QString& abs) const; // root + "/HVX/..." etc.

    // What the stand-in programs recorded, one call a line ("hvx_gpio 3 out").
    QStringList calls() const;
    void clearCalls() const;

    // Writes a file below the root, creating its folders. The installed
    // pictures, sounds and font are links into the build's shared tree: a test
    // that replaces one removes it first (writeFile does), never writes
    // through it.
    void writeFile(const QString& abs, const QByteArray& content) const;
    QByteArray readFile(const QString& abs) const;

    // The staged tree the copies come from (the build's root folder).
    static QString stageDir();

private:
    QTemporaryDir m_dir;
    QString m_oldRoot;
};
