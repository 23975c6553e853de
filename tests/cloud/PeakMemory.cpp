#include "PeakMemory.h"

#include <QByteArray>
#include <QFile>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HX_SANITIZED 1
#endif
#endif

#ifdef HX_SANITIZED
#include <atomic>
#include <cstddef>

// The sanitizers' allocator interface (<sanitizer/allocator_interface.h>,
// which GCC does not install).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
    void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace
{

#ifdef HX_SANITIZED

// Bytes allocated minus bytes freed since the hooks went in, in every thread,
// and the most that difference has been since the last start().
std::atomic<qint64> g_held{0};
std::atomic<qint64> g_peak{0};

void onAllocated(const volatile void*, size_t size)
{
    const qint64 held = g_held.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

// Called before the block is freed, while its size can still be asked.
void onFreed(const volatile void* p)
{
    g_held.fetch_sub(qint64(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

bool hooksInstalled()
{
    // A process has room for a few hooks only: installed once, kept for good.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocated, onFreed) != 0;
    return installed;
}

#else

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
qint64 selfStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak of the resident size (VmHWM) at its size now.
bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

#endif

} // namespace

bool PeakMemory::start()
{
#ifdef HX_SANITIZED
    if (!hooksInstalled())
        return false;
    const qint64 held = g_held.load(std::memory_order_relaxed);
    g_peak.store(held, std::memory_order_relaxed);
    m_startKb = held / 1024;
    return true;
#else
    m_startKb = selfStatusKb("VmRSS");
    return m_startKb > 0 && resetPeakResident();
#endif
}

qint64 PeakMemory::growthKb() const
{
#ifdef HX_SANITIZED
    return g_peak.load(std::memory_order_relaxed) / 1024 - m_startKb;
#else
    return selfStatusKb("VmHWM") - m_startKb;
#endif
}
