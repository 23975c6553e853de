#include "mcr700t_queue.h"

int init_q_dat(struct q_dat* q, unsigned char* data, int size)
{
    if (size < 2 || (size & (size - 1)) != 0)
        return -1;
    q->size = size;
    q->data = data;
    q->head = 0;
    q->tail = 0;
    return 0;
}

void reset_q_dat(struct q_dat* q)
{
    q->head = 0;
    q->tail = 0;
}

int write_q_dat(struct q_dat* q, unsigned char value)
{
    q->data[q->head] = value;
    q->head = (q->head + 1) & (q->size - 1);
    if (q->head == q->tail) {
        /* Keeping the newest data matters more than the oldest: a reader
         * that fell behind still gets the end of the current swipe. */
        q->tail = (q->tail + 1) & (q->size - 1);
        return -1;
    }
    return 0;
}

int read_q_dat(struct q_dat* q)
{
    int value;

    if (q->head == q->tail)
        return -1;
    value = q->data[q->tail];
    q->tail = (q->tail + 1) & (q->size - 1);
    return value;
}

int get_q_dat_remain(const struct q_dat* q)
{
    return (q->head - q->tail) & (q->size - 1);
}
