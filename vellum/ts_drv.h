#pragma once

// The touch reader: tslib's device, read by a thread of its own that fills a
// small queue of samples, drained by the main thread on every tick.

#include <pthread.h>
#include <tslib.h>

// The sample queue: head = tail means empty, so it holds size - 1 samples.
// The reader thread writes a slot before moving head past it; both ends move
// under the mutex.
struct ts_q_s {
    int size;
    ts_sample* buffer;
    int head; // the slot the next sample goes to
    int tail; // the slot the next sample is taken from
    pthread_mutex_t mutex;
};

constexpr int kTsQueueSize = 256;

// The queue, the device handle, the reader thread and the last sample taken
// are VellumState's (ts_q, ts, ts_pid, last_ts).

// Opens the touch device ($TSLIB_TSDEVICE, a relative name being the
// application folder's, else the platform's /dev/input/event0), loads tslib's
// configuration, builds a fresh queue and starts the reader thread. 0, or -1
// (device), -2 (configuration), -3 (thread), -4 (queue). A reader that is
// still running is stopped first. The device never becomes the process's
// controlling terminal, and what it held before the call is dropped: every
// packet written after the call returns is read.
int init_ts_drv();
// Tells the reader thread to stop and waits for it to end, then closes the
// device.
// The queue stays until the next init_ts_drv replaces it. 0.
int fin_ts_drv();

ts_q_s* build_ts_q(int size);
void free_ts_q(ts_q_s* q);
// Queues a sample; a full queue drops its oldest one.
void put_ts_q(ts_q_s* q, const ts_sample* sample);
// Takes the oldest sample into VellumState::last_ts and *out: 0, or -1 when
// the queue is empty, when out is missing, or when the sample carries no time
// (it is consumed all the same).
int get_data_ts_drv(ts_sample* out);

// Diagnostic: takes one sample and prints "Pen Down" or "Pen Up".
void test_ts_proc();
