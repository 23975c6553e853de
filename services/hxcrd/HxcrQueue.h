#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Bytes read from the card reader's device, waiting for the frame assembler.
// The reader thread appends, the main loop takes; a full queue drops its
// oldest byte, so at most size - 1 wait.
struct hxcr_queue {
    explicit hxcr_queue(int size = 1024)
        : size(size)
        , buffer(size_t(size))
    {
    }

    const int size;
    std::vector<unsigned char> buffer;
    uint16_t head = 0; // next write
    uint16_t tail = 0; // next read
    std::mutex mutex;
};

// Appends one byte (the reader thread).
void hxcrQueuePut(hxcr_queue& queue, unsigned char byte);

// The oldest byte (0 to 255), taken out; -1 when none waits.
int read_hxcr_drv(hxcr_queue& queue);
