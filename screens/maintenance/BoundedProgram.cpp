#include "BoundedProgram.h"

#include <mutex>
#include <thread>

// What the worker thread shares with its owner: the owner, cleared when it
// goes, under a lock, so the worker never posts to a deleted object.
struct BoundedProgram::Link {
    std::mutex mutex;
    BoundedProgram* owner = nullptr;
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

bool BoundedProgram::start(const QString& program, const QStringList& args, int waitMs)
{
    if (running)
        return false;
    running = true;
    std::shared_ptr<Link> shared = link;
    std::thread([shared, program, args, waitMs] {
        const CommandResult result = CommandRunner::run(program, args, waitMs);
        std::lock_guard<std::mutex> lock(shared->mutex);
        BoundedProgram* owner = shared->owner;
        if (!owner)
            return;
        // Posted while the owner is alive; a posted call dies with its target.
        QMetaObject::invokeMethod(
            owner,
            [owner, result] {
                owner->running = false;
                Q_EMIT owner->finished(result);
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}
