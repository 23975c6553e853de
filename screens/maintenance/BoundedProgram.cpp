#include "BoundedProgram.h"

#include "MyDebug.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

// Programs started here that have not ended yet.
std::atomic<int> g_live{0};

// Waits in the calling thread for the program to its end; `report` gets the
// result once, at the bound or at the end, whichever comes first.
void runReporting(const QString& program, const QStringList& args, int waitMs,
    const std::function<void(const CommandResult&)>& report)
{
    bool reported = false;
    const CommandResult end
        = CommandRunner::runPastBound(program, args, waitMs, [&](const CommandResult& sofar) {
              reported = true;
              ERR_LOG << "time over, left running:" << program;
              report(sofar);
          });
    // Free before the end is reported, so that the report's reader may start
    // the next program at once.
    g_live.fetch_sub(1);
    if (reported)
        IFO_LOG << "ended after its time:" << program << "exit" << end.exitCode;
    else
        report(end);
}

} // namespace

// What the worker thread shares with its owner, under one lock: the owner,
// cleared when it goes so the worker never posts to a deleted object, and
// the result handed over.
struct BoundedProgram::Link {
    std::mutex mutex;
    BoundedProgram* owner = nullptr;
    CommandResult result;
};

BoundedProgram::BoundedProgram(QObject* parent)
    : QObject(parent)
    , link(std::make_shared<Link>())
{
    qRegisterMetaType<CommandResult>();
    link->owner = this;
}

BoundedProgram::~BoundedProgram()
{
    std::lock_guard<std::mutex> lock(link->mutex);
    link->owner = nullptr;
}

bool BoundedProgram::stillRunning()
{
    return g_live.load() > 0;
}

bool BoundedProgram::start(const QString& program, const QStringList& args, int waitMs)
{
    if (running)
        return false;
    running = true;
    g_live.fetch_add(1);
    std::shared_ptr<Link> shared = link;
    std::thread([shared, program, args, waitMs] {
        runReporting(program, args, waitMs, [&shared](const CommandResult& result) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            BoundedProgram* owner = shared->owner;
            if (!owner)
                return;
            shared->result = result;
            // Posted while the owner is alive; a posted call dies with its target.
            // By name: a queued functor would be built in this thread and read
            // in the owner's, a hand-over through Qt's event queue that the
            // thread sanitizer cannot see.
            QMetaObject::invokeMethod(owner, "deliver", Qt::QueuedConnection);
        });
    }).detach();
    return true;
}

void BoundedProgram::deliver()
{
    CommandResult result;
    {
        std::lock_guard<std::mutex> lock(link->mutex);
        result = link->result;
    }
    running = false;
    Q_EMIT finished(result);
}

CommandResult BoundedProgram::runWaiting(
    const QString& program, const QStringList& args, int waitMs)
{
    struct Waiting {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        CommandResult result;
    };
    const auto waiting = std::make_shared<Waiting>();
    g_live.fetch_add(1);
    std::thread([waiting, program, args, waitMs] {
        runReporting(program, args, waitMs, [&waiting](const CommandResult& result) {
            std::lock_guard<std::mutex> lock(waiting->mutex);
            waiting->result = result;
            waiting->done = true;
            waiting->ready.notify_all();
        });
    }).detach();
    // The runner reports at the bound at the latest.
    std::unique_lock<std::mutex> lock(waiting->mutex);
    waiting->ready.wait(lock, [&] { return waiting->done; });
    return waiting->result;
}
