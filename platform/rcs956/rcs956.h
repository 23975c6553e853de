/* The contactless card reader's library as the polling service uses it: open
 * the serial line, set its speed, bring the reader up, ask its version, send
 * it command frames and switch its RF field.
 *
 * On a development machine the library is a simulated reader (rcs956_sim.h):
 * it answers the polling service's frames from the cards that a control
 * channel puts into its field. Every call returns 0 on success or an error
 * number; the command call returns RCS956_TIMEOUT when the reader did not
 * answer in time. */
#ifndef HX_RCS956_H
#define HX_RCS956_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RCS956_OK = 0,
    /* The reader did not answer a command within its time-out. */
    RCS956_TIMEOUT = 13
};

/* The device handle. The caller owns it; the library keeps its state behind
 * `impl` from open to close. */
typedef struct rcs956_dev {
    void* impl;
} rcs956_dev;

/* Opens the reader on the serial device `port`. */
unsigned int rcs956_uart_open(rcs956_dev* dev, const char* port);
/* Releases the reader and the handle's state. */
unsigned int rcs956_close(rcs956_dev* dev);
/* Sets the serial line's speed in bits per second. */
unsigned int rcs956_set_speed(rcs956_dev* dev, unsigned int speed);
/* Brings the reader into its command mode. */
unsigned int rcs956_uart_initialize_device(rcs956_dev* dev, unsigned int timeout);
/* Resets the reader's controller. */
unsigned int rcs956_reset(rcs956_dev* dev, unsigned int timeout);
/* The reader's chip type and firmware version. */
unsigned int rcs956_get_firmware_version(rcs956_dev* dev, uint8_t* ic_type,
                                         uint16_t* firmware_version, unsigned int timeout);
/* Sends one command frame and receives its reply frame (at most
 * `max_reply_len` bytes) into `reply`, its length into `reply_len`. */
unsigned int rcs956_execute_command(rcs956_dev* dev, const uint8_t* command,
                                    uint32_t command_len, uint32_t max_reply_len,
                                    uint8_t* reply, uint32_t* reply_len, unsigned int timeout);
/* Switches the RF field off and on. */
unsigned int rcs956_rf_off(rcs956_dev* dev, unsigned int timeout);
unsigned int rcs956_rf_on(rcs956_dev* dev, unsigned int timeout);

/* Calls the driver table holds besides those above; the polling service
 * itself makes none of them. */
/* Asks whether the reader answers. */
unsigned int rcs956_ping(rcs956_dev* dev, unsigned int timeout);
/* Gives up the command under way. */
unsigned int rcs956_cancel_command(rcs956_dev* dev);
/* Sends one FeliCa command to the card in the field and receives its answer. */
unsigned int rcs956_felica_command(rcs956_dev* dev, const uint8_t* command,
                                   uint32_t command_len, uint32_t max_reply_len,
                                   uint8_t* reply, uint32_t* reply_len, unsigned int timeout);
/* Sets the speed of the reader's own side of the serial line. */
unsigned int rcs956_set_dev_speed(rcs956_dev* dev, unsigned int speed, unsigned int timeout);

/* A slot of the driver table that this driver leaves without a call of its own. */
typedef unsigned int (*rcs956_no_func)(rcs956_dev* dev);

/* The serial-line driver's table, seventeen slots in this order: the driver's
 * name, then its calls. A program calls the driver through it; a slot may be
 * empty (null) when the driver needs no such step. The order and the number
 * of slots are the library's: nothing may be added, removed or moved. */
typedef struct rcs956_drv_func {
    const char* name;
    unsigned int (*open)(rcs956_dev* dev, const char* port);
    unsigned int (*close)(rcs956_dev* dev);
    unsigned int (*initialize_device)(rcs956_dev* dev, unsigned int timeout);
    unsigned int (*ping)(rcs956_dev* dev, unsigned int timeout);
    unsigned int (*reset)(rcs956_dev* dev, unsigned int timeout);
    unsigned int (*execute_command)(rcs956_dev* dev, const uint8_t* command,
                                    uint32_t command_len, uint32_t max_reply_len,
                                    uint8_t* reply, uint32_t* reply_len, unsigned int timeout);
    unsigned int (*cancel_command)(rcs956_dev* dev);
    unsigned int (*felica_command)(rcs956_dev* dev, const uint8_t* command,
                                   uint32_t command_len, uint32_t max_reply_len,
                                   uint8_t* reply, uint32_t* reply_len, unsigned int timeout);
    /* Two calls the UART driver does not support. */
    rcs956_no_func unsupported_1;
    rcs956_no_func unsupported_2;
    unsigned int (*rf_off)(rcs956_dev* dev, unsigned int timeout);
    unsigned int (*rf_on)(rcs956_dev* dev, unsigned int timeout);
    unsigned int (*set_dev_speed)(rcs956_dev* dev, unsigned int speed, unsigned int timeout);
    unsigned int (*set_speed)(rcs956_dev* dev, unsigned int speed);
    /* Two slots left empty. */
    rcs956_no_func empty_1;
    rcs956_no_func empty_2;
} rcs956_drv_func;

#ifdef __cplusplus
static_assert(sizeof(rcs956_drv_func) == 17 * sizeof(void*),
              "the driver table has seventeen pointer slots");
#endif

/* The UART driver, named "rcs956_uart". */
extern const rcs956_drv_func rcs956_uart_basic_func;

#ifdef __cplusplus
}
#endif

#endif
