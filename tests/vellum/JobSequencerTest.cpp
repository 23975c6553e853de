// The job sequencer that creates the request server on the first tick.

#include "sssys.h"

#include "QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Log of the callbacks in the order they ran. It is global because the job callbacks are plain
// functions without a test object, so each test clears it before it starts stepping.
QStringList steps;
// Job number the next prolog asks for, or -1 for none. The prolog sets it back to -1 after use, so
// one setting leads to one request.
int requestFromProlog = -1;

template <int N> void prolog(sssys_s* sys, void*)
{
    steps << QStringLiteral("prolog%1").arg(N);
    if (requestFromProlog >= 0) {
        sssysRequest(sys, uint16_t(requestFromProlog));
        requestFromProlog = -1;
    }
}
template <int N> void mainOp(sssys_s*, void* arg)
{
    // The logged number shows that the pointer given to sssysMain reached the job: the table test
    // passes 7 and expects main0(7). A null pointer is logged as 0.
    steps << QStringLiteral("main%1(%2)").arg(N).arg(arg ? *static_cast<int*>(arg) : 0);
}
template <int N> void epilog(sssys_s*, void*)
{
    steps << QStringLiteral("epilog%1").arg(N);
}

// Like the program's own table: job 0 has no epilog.
const SSSysJob_s job0 = {prolog<0>, mainOp<0>, nullptr};
const SSSysJob_s job1 = {prolog<1>, mainOp<1>, epilog<1>};
const SSSysJob_s job2 = {prolog<2>, nullptr, nullptr};
// The null at index 3 counts as an entry, since sssysInit is told 4. That lets the cases tell an
// empty entry (3) from an index past the end (9).
const SSSysJob_s* const table[] = {&job0, &job1, &job2, nullptr};

struct Action {
    int request; // -1: none before this step
    int prologRequest; // a prolog of this step asks for this job, -1 none
};

struct Case {
    const char* name;
    std::vector<Action> actions;
    QStringList steps;
};

TEST(JobSequencer, RunsPrologOnceMainEveryStepAndEpilogWhenLeft)
{
    const std::vector<Case> cases = {
        {"job 0 starts by itself", {{-1, -1}, {-1, -1}}, {"prolog0", "main0(7)", "main0(7)"}},
        {"a request before the first step skips job 0", {{1, -1}, {-1, -1}},
            {"prolog1", "main1(7)", "main1(7)"}},
        {"switching ends the job that was left", {{1, -1}, {2, -1}},
            {"prolog1", "main1(7)", "epilog1", "prolog2"}},
        {"a job without main", {{2, -1}, {-1, -1}}, {"prolog2"}},
        {"a prolog's request skips its main and switches on the next step", {{1, 2}, {-1, -1}},
            {"prolog1", "epilog1", "prolog2"}},
        {"an empty entry does nothing", {{3, -1}, {-1, -1}}, {}},
        {"an index beyond the table does nothing", {{9, -1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        sssys_s sys;
        sssysInit(&sys, table, 4, nullptr);
        int arg = 7;
        for (const Action& a : c.actions) {
            if (a.request >= 0)
                sssysRequest(&sys, uint16_t(a.request));
            // Set anew before each step, so a value that no prolog picked up cannot leak into a
            // later step or case.
            requestFromProlog = a.prologRequest;
            sssysMain(&sys, &arg);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(JobSequencer, WithoutATableAStepDoesNothing)
{
    steps.clear();
    sssys_s sys;
    sssysInit(&sys, nullptr, 4, nullptr);
    sssysRequest(&sys, 1);
    sssysMain(&sys, nullptr);
    EXPECT_TRUE(steps.isEmpty());
    // The requested number still becomes the current one, although there is no table to look it up
    // in.
    EXPECT_EQ(sys.current, 1);
}

} // namespace
