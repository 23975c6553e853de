/* The card reader's bit assembler: the sampled data bits of a track become
 * 7-bit characters (least significant bit first, then an even-parity bit).
 * The module's tasklet runs it; user-space tests run the same code over
 * recorded bit streams. Plain C with no headers, for both builds. */
#ifndef MCR700T_DECODER_H
#define MCR700T_DECODER_H

#ifdef __cplusplus
extern "C" {
#endif

/* More ticks than this between two bits start a character afresh. */
#define MCR700T_GAP_TICKS 50

/* Sizes of the module's two queues. */
#define MCR700T_BIT_QUEUE_SIZE 16384
#define MCR700T_CHAR_QUEUE_SIZE 1024

/* Weight of each bit position of a character. */
extern const unsigned char _bitd[8];

struct mcr700t_decoder {
    int bitpos; /* 0 to 7 */
    int onecnt; /* one bits in the character so far */
    int started; /* the swipe's first one bit was seen */
    unsigned char byte; /* the character being assembled */
    long total_byte; /* characters queued since load or last set */
    unsigned long last_bit; /* tick of the last processed bit */
    unsigned long task_bit_cnt; /* bits processed */
    unsigned long task_cnt; /* runs */
};

/* Where the bits come from and the characters go: the module takes bits
 * under the interrupt's lock and queues characters under the tasklet's. */
struct mcr700t_io {
    int (*take_bit)(void* ctx); /* 0 or 1; -1 when none waits */
    int (*put_char)(void* ctx, unsigned char); /* 0, or -1 when the oldest was dropped */
    void* ctx;
};

/* What one run did. */
struct mcr700t_run {
    int queued; /* characters handed to put_char */
    int overflows; /* of those, how many pushed out an older one */
    int parity_errors; /* characters dropped for odd parity */
};

/* Everything cleared, the last bit taken as seen at `now`. */
void mcr700t_decoder_init(struct mcr700t_decoder* d, unsigned long now);

/* Back to waiting for a swipe's first one bit. */
void mcr700t_decoder_restart(struct mcr700t_decoder* d);

/* One tasklet run at tick `now`: every bit waiting is processed. */
void mcr700t_tsklet_run(struct mcr700t_decoder* d, unsigned long now, const struct mcr700t_io* io,
    struct mcr700t_run* run);

#ifdef __cplusplus
}
#endif

#endif
