#include "HxcrDriver.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace
{

struct ReaderArgs {
    int fd;
    hxcr_queue* queue;
};

void* pthread_hxcr(void* arg)
{
    pthread_detach(pthread_self());
    const ReaderArgs args = *static_cast<ReaderArgs*>(arg);
    delete static_cast<ReaderArgs*>(arg);
    for (;;) {
        unsigned char byte;
        const ssize_t n = read(args.fd, &byte, 1);
        if (n == 1) {
            hxcrQueuePut(*args.queue, byte);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file or an error: try again a poll period later rather
            // than spin on a device that answers at once with nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return nullptr;
}

} // namespace

int setup_hxcr_drv(const std::string& devicePath, hxcr_queue& queue)
{
    // Read-write: on a development machine the device is a FIFO, and a FIFO
    // held open for writing by its reader never reports an end of file when a
    // swipe's writer closes it.
    const int fd = open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror(devicePath.c_str());
        return -2;
    }
    pthread_t thread;
    auto* args = new ReaderArgs{fd, &queue};
    const int err = pthread_create(&thread, nullptr, pthread_hxcr, args);
    if (err != 0) {
        delete args;
        close(fd);
        errno = err;
        std::perror("create ptheread");
        return -3;
    }
    return 0;
}
