#include "ts_drv.h"

#include "HxRoot.h"
#include "TouchSampleFilter.h"
#include "VellumState.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <unistd.h>

namespace
{

// A device that keeps failing (a panel unplugged, the far end of a
// pseudo-terminal closed) must not turn the retry into a busy loop.
constexpr useconds_t kReadErrorPauseUs = 10000;

void* ts_thread(void* arg)
{
    ts_q_s* q = static_cast<ts_q_s*>(arg);
    TouchSampleFilter keep;
    // Neither changes while the reader runs.
    tsdev* const ts = vellumState().ts;
    const int stop = vellumState().stopPipe[0];
    const int device = ts_fd(ts);
    for (;;) {
        pollfd fds[2] = {{device, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                usleep(kReadErrorPauseUs);
            continue;
        }
        if (fds[1].revents != 0)
            return nullptr;
        if (fds[0].revents == 0)
            continue;
        ts_sample sample{};
        const int n = ts_read(ts, &sample, 1);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                usleep(kReadErrorPauseUs);
            continue;
        }
        if (n == 1 && keep.take(sample))
            put_ts_q(q, &sample);
    }
}

// tslib opens the device through this hook. A pseudo-terminal opened without
// O_NOCTTY would become the controlling terminal of a session leader (the run
// command starts Vellum as one), and the panel going away would then end
// Vellum with SIGHUP. Nothing the reader thread does needs the descriptor in
// a program started later either.
int openTouchDevice(const char* path, int flags, void*)
{
    return open(path, flags | O_NOCTTY | O_CLOEXEC);
}

void closeTouchDevice(int fd, void*)
{
    close(fd);
}

void closeStopPipe(VellumState& s)
{
    for (int& fd : s.stopPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

QByteArray touchDevice()
{
    const char* env = std::getenv("TSLIB_TSDEVICE");
    if (env && *env) {
        // A device named by the caller stays where it is (a panel's
        // pseudo-terminal lies outside the root); only a relative name is
        // found from the application folder, not from the working directory.
        if (env[0] == '/')
            return QByteArray(env);
        return QFile::encodeName(hxPath(QFile::decodeName(env)));
    }
    return hxPath(QStringLiteral("/dev/input/event0")).toLocal8Bit();
}

} // namespace

int init_ts_drv()
{
    VellumState& s = vellumState();
    if (s.readerRunning || s.ts)
        fin_ts_drv();
    s.last_ts = ts_sample();

    // Opened without blocking: the reader waits in poll(), where it can be told
    // to stop, and reads only what has arrived.
    const QByteArray device = touchDevice();
    ts_open_restricted = openTouchDevice;
    ts_close_restricted = closeTouchDevice;
    s.ts = ts_open(device.constData(), 1);
    if (!s.ts) {
        std::perror(device.constData());
        return -1;
    }
    if (ts_config(s.ts) != 0) {
        std::perror("ts_config");
        ts_close(s.ts);
        s.ts = nullptr;
        return -2;
    }
    // The touchkit module sets the serial line up at its first read and
    // flushes the input pending then. Read once now, while nothing can be
    // pending but what came before the start, so that the panel's first
    // packets are not the ones flushed. Whatever this read yields belongs to
    // that time too.
    ts_sample discarded{};
    ts_read(s.ts, &discarded, 1);
    ts_q_s* q = build_ts_q(kTsQueueSize);
    if (!q) {
        std::fputs("ts_q: fail\n", stderr);
        return -4;
    }
    // The reader that used the previous queue has ended.
    free_ts_q(s.ts_q);
    s.ts_q = q;
    if (pipe2(s.stopPipe, O_CLOEXEC) != 0) {
        std::perror("ts_thread");
        return -3;
    }
    const int rc = pthread_create(&s.ts_pid, nullptr, ts_thread, q);
    if (rc != 0) {
        errno = rc;
        std::perror("ts_thread");
        closeStopPipe(s);
        return -3;
    }
    s.readerRunning = true;
    return 0;
}

int fin_ts_drv()
{
    VellumState& s = vellumState();
    if (s.readerRunning) {
        // Waited for, not left detached: the queue may be released only once
        // the reader can no longer write to it.
        const char stop = 1;
        while (write(s.stopPipe[1], &stop, 1) < 0 && errno == EINTR) { }
        pthread_join(s.ts_pid, nullptr);
        s.readerRunning = false;
        closeStopPipe(s);
    }
    if (s.ts) {
        ts_close(s.ts);
        s.ts = nullptr;
    }
    return 0;
}

ts_q_s* build_ts_q(int size)
{
    if (size < 2)
        return nullptr;
    ts_q_s* q = new (std::nothrow) ts_q_s();
    if (!q)
        return nullptr;
    q->buffer = new (std::nothrow) ts_sample[size]();
    if (!q->buffer || pthread_mutex_init(&q->mutex, nullptr) != 0) {
        delete[] q->buffer;
        delete q;
        return nullptr;
    }
    q->size = size;
    return q;
}

void free_ts_q(ts_q_s* q)
{
    if (!q)
        return;
    pthread_mutex_destroy(&q->mutex);
    delete[] q->buffer;
    delete q;
}

void put_ts_q(ts_q_s* q, const ts_sample* sample)
{
    const int next = q->head + 1 == q->size ? 0 : q->head + 1;
    pthread_mutex_lock(&q->mutex);
    if (next == q->tail)
        q->tail = q->tail + 1 == q->size ? 0 : q->tail + 1;
    pthread_mutex_unlock(&q->mutex);
    // The head slot lies outside what the reader of the queue may take.
    q->buffer[q->head] = *sample;
    pthread_mutex_lock(&q->mutex);
    q->head = next;
    pthread_mutex_unlock(&q->mutex);
}

int get_data_ts_drv(ts_sample* out)
{
    VellumState& s = vellumState();
    ts_q_s* q = s.ts_q;
    if (!q || !out)
        return -1;
    pthread_mutex_lock(&q->mutex);
    if (q->head == q->tail) {
        pthread_mutex_unlock(&q->mutex);
        return -1;
    }
    s.last_ts = q->buffer[q->tail];
    q->tail = q->tail + 1 == q->size ? 0 : q->tail + 1;
    pthread_mutex_unlock(&q->mutex);
    *out = s.last_ts;
    // A sample without a time is no reading; a zero microsecond field is an
    // ordinary moment and counts.
    if (s.last_ts.tv.tv_sec == 0)
        return -1;
    return 0;
}

void test_ts_proc()
{
    ts_sample sample;
    if (get_data_ts_drv(&sample) == 0)
        std::printf(sample.pressure != 0 ? "Pen Down\n" : "Pen Up\n");
}
