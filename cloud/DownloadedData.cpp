/*
 * Keeps a process-wide atomic counter that writers bump and readers compare.
 */
#include "DownloadedData.h"

#include <atomic>

namespace
{
std::atomic<int> g_generation{0};
} // namespace

void DownloadedData::replacing()
{
    g_generation.fetch_add(1);
}

int DownloadedData::generation()
{
    return g_generation.load();
}
