#pragma once

// Figures taken in pairs: the floor and the subject timed one right after
// the other, the order swapped from one pair to the next, so that both
// halves of a pair see the same moment of a shared machine. A goal is judged
// on the median of the per-pair ratios, printed with their spread (min /
// median / max): a ratio of figures taken minutes apart measures the moment
// as much as the code.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench
{

using Clock = std::chrono::steady_clock;

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

inline double nsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// The median of `k` timed calls of fn, in nanoseconds: one pair's half. A
// call interrupted by the scheduler moves the mean of a short block, not
// its median.
template <typename Fn> double medianNs(int k, Fn&& fn)
{
    std::vector<double> t(static_cast<size_t>(std::max(k, 1)));
    for (double& v : t) {
        const auto t0 = Clock::now();
        fn();
        v = nsSince(t0);
    }
    return spreadOf(std::move(t)).median;
}

// The pairs of one figure against its floor.
struct Pairs {
    std::vector<double> floor;
    std::vector<double> subject;
    std::vector<double> ratio;

    void add(double floorValue, double subjectValue, double ratioValue)
    {
        floor.push_back(floorValue);
        subject.push_back(subjectValue);
        ratio.push_back(ratioValue);
    }
    size_t size() const { return ratio.size(); }
};

// Which way a ratio goes: the subject's time over the floor's (a goal of
// at most so many times), or the floor's over the subject's (a goal of at
// least such a fraction of the floor's speed).
enum class Ratio { TimesFloor, FractionOfFloorSpeed };

inline double ratioOf(Ratio kind, double floor, double subject)
{
    return kind == Ratio::TimesFloor ? subject / floor : floor / subject;
}

// Runs `pairs` pairs: the floor first in even pairs, the subject first in
// odd ones, so that neither always follows the other. Each callable returns
// one figure (a time, in any unit the two share).
template <typename Floor, typename Subject>
Pairs alternate(int pairs, Ratio kind, Floor&& floor, Subject&& subject)
{
    Pairs p;
    for (int i = 0; i < pairs; ++i) {
        double f, s;
        if (i % 2 == 0) {
            f = floor();
            s = subject();
        } else {
            s = subject();
            f = floor();
        }
        p.add(f, s, ratioOf(kind, f, s));
    }
    return p;
}

// "label      min   median   max unit" in fixed columns.
inline void printSpread(const char* label, const Spread& s, const char* unit)
{
    std::printf("  %-38s %10.3f %10.3f %10.3f %s\n", label, s.min, s.median, s.max, unit);
}

inline void printSpreadHeader()
{
    std::printf("  %-38s %10s %10s %10s\n", "", "min", "median", "max");
}

// Whether the median of the ratios meets a goal: at most `goal` for
// TimesFloor, at least `goal` for FractionOfFloorSpeed.
inline bool meets(Ratio kind, double median, double goal)
{
    return kind == Ratio::TimesFloor ? median <= goal : median >= goal;
}

// One figure against its floor, pair by pair: the goal, the subject's and
// the floor's figures, the per-pair ratios and the verdict on their median.
inline void printPairs(const char* goal, const char* subjectName, const char* floorName,
    const char* unit, const Pairs& p, Ratio kind, double goalRatio, const char* ratioUnit = "x")
{
    const Spread r = spreadOf(p.ratio);
    std::printf("goal: %s\n", goal);
    printSpreadHeader();
    printSpread(subjectName, spreadOf(p.subject), unit);
    printSpread(floorName, spreadOf(p.floor), unit);
    printSpread("ratio, pair by pair", r, ratioUnit);
    std::printf("  median ratio %.3f%s over %zu pairs: %s the goal of %.2f%s\n", r.median,
        ratioUnit, p.size(), meets(kind, r.median, goalRatio) ? "meets" : "DOES NOT meet",
        goalRatio, ratioUnit);
}

} // namespace bench
