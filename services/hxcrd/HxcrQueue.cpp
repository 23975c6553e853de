/*
 * Hands bytes from one thread to another through a ring whose indexes move under its mutex.
 */
#include "HxcrQueue.h"

void hxcrQueuePut(hxcr_queue& queue, unsigned char byte)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.buffer[queue.head] = byte;
    queue.head = uint16_t((queue.head + 1) % queue.size);
    // Equal indexes mean empty, so without moving tail a put into a full ring would discard
    // everything waiting.
    if (queue.head == queue.tail)
        queue.tail = uint16_t((queue.tail + 1) % queue.size);
}

int read_hxcr_drv(hxcr_queue& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.head == queue.tail)
        return -1;
    const int byte = queue.buffer[queue.tail];
    queue.tail = uint16_t((queue.tail + 1) % queue.size);
    return byte;
}
