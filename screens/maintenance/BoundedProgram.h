#pragma once

#include "CommandRunner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// One outside program run off the main thread, so that a transfer of minutes
// never holds the event loop (and the watchdog's heartbeat): a thread of its
// own waits for it, and finished() brings the result back in the owner's
// thread at the program's end or at the bound, whichever comes first. A
// program past its bound is never killed, since a transfer or a restore
// stopped halfway leaves its data half-written: the owner hears of the bound
// (timedOut) and the program is left to finish. Until it has, stillRunning()
// holds for every page, so that no second transfer starts beside it. An owner
// deleted meanwhile gets nothing.
class BoundedProgram : public QObject
{
    Q_OBJECT
public:
    explicit BoundedProgram(QObject* parent = nullptr);
    ~BoundedProgram() override;

    // False (and no finished()) when this owner's run has not reported yet.
    bool start(const QString& program, const QStringList& args, int waitMs);
    bool isRunning() const { return running; }

    // The same for a page that waits in the main thread: returns at the
    // program's end or at the bound, the program then left running.
    static CommandResult runWaiting(const QString& program, const QStringList& args, int waitMs);

    // A program started here, by any page, has not ended yet (also one whose
    // owner heard of its bound).
    static bool stillRunning();

Q_SIGNALS:
    void finished(CommandResult result);

private:
    struct Link;
    // Called by name in the owner's thread once the worker has left the
    // result in the link.
    Q_INVOKABLE void deliver();

    std::shared_ptr<Link> link;
    bool running = false;
};

Q_DECLARE_METATYPE(CommandResult)
