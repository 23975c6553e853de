/*
 * Steps through a table of jobs: a request is only recorded, and the next step makes the switch,
 * running the old job's epilog, then the new one's prolog and main.
 */
#include "sssys.h"

namespace
{

const SSSysJob_s* entry(const sssys_s* sys, uint16_t index)
{
    if (!sys->table || index >= sys->tableSize)
        return nullptr;
    return sys->table[index];
}

} // namespace

void sssysInit(sssys_s* sys, const SSSysJob_s* const* table, int tableSize, void* work)
{
    sys->current = 0;
    sys->requested = kSsJobNone;
    sys->previous = kSsJobNone;
    sys->table = table;
    sys->tableSize = table ? tableSize : 0;
    sys->work = work;
}

void sssysRequest(sssys_s* sys, uint16_t index)
{
    sys->requested = index;
}

void sssysMain(sssys_s* sys, void* arg)
{
    if (sys->requested != kSsJobNone) {
        sys->previous = sys->current & kSsJobIndex;
        // The new value has no started flag, so requesting the running job again (0x8003 becomes
        // 3) runs its epilog and prolog once more.
        sys->current = sys->requested & kSsJobIndex;
        sys->requested = kSsJobNone;
    }
    const SSSysJob_s* job = entry(sys, sys->current & kSsJobIndex);
    if (!job)
        return;
    if (!(sys->current & kSsJobStarted)) {
        const SSSysJob_s* left = sys->previous != kSsJobNone ? entry(sys, sys->previous) : nullptr;
        if (left && left->epilog)
            left->epilog(sys, sys->work);
        if (job->prolog)
            job->prolog(sys, sys->work);
        sys->current |= kSsJobStarted;
    }
    // An epilog or prolog may itself request a job; main is then skipped and the next step
    // switches.
    if (sys->requested == kSsJobNone && job->main)
        job->main(sys, arg);
}
