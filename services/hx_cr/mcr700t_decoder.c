#include "mcr700t_decoder.h"

const unsigned char _bitd[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

void mcr700t_decoder_init(struct mcr700t_decoder* d, unsigned long now)
{
    d->bitpos = 0;
    d->onecnt = 0;
    d->started = 0;
    d->byte = 0;
    d->total_byte = 0;
    d->last_bit = now;
    d->task_bit_cnt = 0;
    d->task_cnt = 0;
}

void mcr700t_decoder_restart(struct mcr700t_decoder* d)
{
    d->bitpos = 0;
    d->onecnt = 0;
    d->started = 0;
    d->byte = 0;
}

void mcr700t_tsklet_run(struct mcr700t_decoder* d, unsigned long now, const struct mcr700t_io* io,
    struct mcr700t_run* run)
{
    int bit;

    run->queued = 0;
    run->overflows = 0;
    run->parity_errors = 0;
    d->task_cnt++;
    /* Signed difference, so the tick counter may wrap. */
    if ((long)(now - d->last_bit) > MCR700T_GAP_TICKS)
        mcr700t_decoder_restart(d);

    /* Every waiting bit is processed now: a bit left behind would only be
     * looked at when the next swipe's first interrupt comes, and would then
     * be taken as part of that swipe. */
    while ((bit = io->take_bit(io->ctx)) >= 0) {
        d->task_bit_cnt++;
        d->last_bit = now;
        if (!d->started) {
            /* The clocking zeros before a track carry nothing. */
            if (!bit)
                continue;
            d->started = 1;
        }
        if (bit) {
            d->byte |= _bitd[d->bitpos];
            d->onecnt++;
        } else {
            d->byte &= (unsigned char)~_bitd[d->bitpos];
        }
        if (++d->bitpos < 8)
            continue;
        if ((d->onecnt & 1) == 0) {
            if (io->put_char(io->ctx, (unsigned char)(d->byte & 0x7F)) < 0)
                run->overflows++;
            run->queued++;
            d->total_byte++;
        } else {
            run->parity_errors++;
        }
        d->bitpos = 0;
        d->onecnt = 0;
    }
}
