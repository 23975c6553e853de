/* Ring queue of bytes shared by the card reader module and its user-space
 * tests. It holds no lock: the module wraps every call in the lock of the
 * queue's context (the interrupt for the bit queue, the tasklet for the
 * character queue). Plain C, no headers, so the kernel build and the user
 * build compile the very same text. */
#ifndef MCR700T_QUEUE_H
#define MCR700T_QUEUE_H

#ifdef __cplusplus
extern "C" {
#endif

struct q_dat {
    int size; /* a power of two; at most size - 1 entries wait */
    unsigned char* data; /* size bytes, owned by the caller */
    int head; /* next write */
    int tail; /* next read */
};

/* Sets the queue up over `data` (size bytes). -1 when size is not a power of
 * two of at least 2, else 0. */
int init_q_dat(struct q_dat* q, unsigned char* data, int size);

/* Empties the queue. */
void reset_q_dat(struct q_dat* q);

/* Appends `value`. A full queue drops its oldest entry to make room and the
 * write reports -1; otherwise 0. */
int write_q_dat(struct q_dat* q, unsigned char value);

/* The oldest entry (0 to 255), taken out; -1 when the queue is empty. */
int read_q_dat(struct q_dat* q);

/* How many entries wait. */
int get_q_dat_remain(const struct q_dat* q);

#ifdef __cplusplus
}
#endif

#endif
