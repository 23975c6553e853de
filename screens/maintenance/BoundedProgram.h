#pragma once

#include "CommandRunner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// One outside program run off the main thread, so that a transfer of minutes
// never holds the event loop (and the watchdog's heartbeat): the command
// runner waits for it in a thread of its own, up to a bound, and finished()
// brings the result back in the owner's thread. An owner deleted meanwhile
// gets nothing; the program still ends at its bound.
class BoundedProgram : public QObject
{
    Q_OBJECT
public:
    explicit BoundedProgram(QObject* parent = nullptr);
    ~BoundedProgram() override;

    // False (and no finished()) when a run is still going.
    bool start(const QString& program, const QStringList& args, int waitMs);
    bool isRunning() const { return running; }

Q_SIGNALS:
    void finished(CommandResult result);

private:
    struct Link;
    std::shared_ptr<Link> link;
    bool running = false;
};

Q_DECLARE_METATYPE(CommandResult)
