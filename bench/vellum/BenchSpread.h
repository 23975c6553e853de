#pragma once

// Figures of a bench taken over several runs, each run measuring its floor
// next to its figure so that a busy machine moves both: printed as the goal,
// then min / median / max of the figure, of the floor and of their ratio.

#include <algorithm>
#include <cstdio>
#include <vector>

namespace benchspread
{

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

// One figure: its goal line above, then the three spreads. `atMost` says
// whether the ratio's goal is an upper bound (times the floor) or a lower
// one (a fraction of the floor's speed); the median decides.
inline void printFigure(const char* what, const char* goal, const char* unit,
    const std::vector<double>& figure, const char* floorName, const std::vector<double>& floor,
    const std::vector<double>& ratio, double goalRatio, bool atMost, const char* ratioUnit = "x")
{
    const Spread f = spreadOf(figure), b = spreadOf(floor), r = spreadOf(ratio);
    const bool met = atMost ? r.median <= goalRatio : r.median >= goalRatio;
    std::printf("goal: %s\n", goal);
    std::printf("  %-28s %9.3f / %9.3f / %9.3f %s\n", what, f.min, f.median, f.max, unit);
    std::printf("  %-28s %9.3f / %9.3f / %9.3f %s\n", floorName, b.min, b.median, b.max, unit);
    std::printf("  %-28s %9.2f / %9.2f / %9.2f %s   median %s the goal of %.2f%s\n", "ratio", r.min,
        r.median, r.max, ratioUnit, met ? "meets" : "DOES NOT meet", goalRatio, ratioUnit);
    std::printf("  (min / median / max over %zu runs)\n", ratio.size());
}

// A figure whose goal is an amount of its own unit (at most goalValue): the
// ratio to the floor is printed beside it for comparison between machines.
inline void printAbsolute(const char* what, const char* goal, const char* unit,
    const std::vector<double>& figure, const char* floorName, const std::vector<double>& floor,
    const std::vector<double>& ratio, double goalValue)
{
    const Spread f = spreadOf(figure), b = spreadOf(floor), r = spreadOf(ratio);
    const bool met = f.median <= goalValue;
    std::printf("goal: %s\n", goal);
    std::printf("  %-28s %9.3f / %9.3f / %9.3f %s   median %s the goal of %.0f %s\n", what, f.min,
        f.median, f.max, unit, met ? "meets" : "DOES NOT meet", goalValue, unit);
    std::printf("  %-28s %9.3f / %9.3f / %9.3f %s\n", floorName, b.min, b.median, b.max, unit);
    std::printf("  %-28s %9.2f / %9.2f / %9.2f x\n", "ratio", r.min, r.median, r.max);
    std::printf("  (min / median / max over %zu runs)\n", figure.size());
}

} // namespace benchspread
