// SPDX-License-Identifier: GPL-2.0
/*
 * hx_cr: the magnetic card reader wired to GPIO lines of the W55FA95.
 *
 * The reader clocks each track out as a strobe line and a data line. The
 * interrupt samples the data line at every falling strobe edge into the bit
 * queue; the tasklet turns bits into 7-bit characters (mcr700t_decoder.c,
 * shared with the user-space tests) in the character queue; readers of
 * /dev/hx_cr take the characters. /proc/hx_cr gives counters and a reset.
 */
#include <linux/cdev.h>
#include <linux/compat.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/init.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/uaccess.h>
#include <linux/version.h>
#include <linux/wait.h>

#include "mcr700t_decoder.h"
#include "mcr700t_queue.h"

#define HX_CR_NAME "hx_cr"
#define HX_CR_MAJOR 239
#define HX_CR_MINOR 0
#define HX_CR_IRQ 4

/* The SoC's GPIO controller, statically mapped by the platform. */
#define W55FA95_GPIO_BASE ((void __iomem *)0xF8001000)
#define GPIO_DIR_CLEAR 0x50
#define GPIO_DIR_SET 0x54
#define GPIO_PORT_IN 0x5C
#define GPIO_PULL 0x94
#define GPIO_IRQ_EDGE 0xB4
#define GPIO_IRQ_STATUS 0xF8
#define MCR_STROBE (1u << 9) /* active low */
#define MCR_DATA (1u << 11)  /* active low */
#define MCR_IRQ_SOURCE 0x4000000u

#define MCR700T_IOC_PORT 0x80046701u
#define MCR700T_IOC_GET_TOTAL 0x80046702u
#define MCR700T_IOC_SET_TOTAL 0x40046703u
#define MCR700T_IOC_RESET 0x40046704u

/* The build stamp comes from the build (Kbuild), never from __DATE__, so a
 * rebuild of the same source with a fixed SOURCE_DATE_EPOCH is identical. */
#ifndef HX_CR_BUILD_DATE
#define HX_CR_BUILD_DATE "unknown"
#endif
#ifndef HX_CR_BUILD_TIME
#define HX_CR_BUILD_TIME "unknown"
#endif

struct mcr700t_device {
	const char *name;
	struct mutex read_lock; /* one reader takes characters at a time */
	struct cdev cdev;
	struct class *class;
	int irq;
	struct tasklet_struct tasklet;
	/* The interrupt writes the bit queue and the tasklet reads it: the
	 * tasklet takes this lock with interrupts off, or a bit written while
	 * it reads (the writer moves the tail when the queue is full) would
	 * corrupt the queue. */
	spinlock_t bit_lock;
	struct q_dat bit_q;
	/* The character queue and the assembler: the tasklet writes, readers,
	 * ioctls and /proc take it with bottom halves off. */
	spinlock_t char_lock;
	struct q_dat char_q;
	struct mcr700t_decoder dec;
	long total_read;
	wait_queue_head_t read_wait;
};

static struct mcr700t_device mcr700t;
static unsigned long irq_bit_cnt;
static int verbose_f;
static const dev_t devno = MKDEV(HX_CR_MAJOR, HX_CR_MINOR);
static struct proc_dir_entry *mcr700t_proc_dir;

static u32 gpio_read(unsigned int offset)
{
	return readl(W55FA95_GPIO_BASE + offset);
}

static void gpio_write(unsigned int offset, u32 value)
{
	writel(value, W55FA95_GPIO_BASE + offset);
}

static int strobe_low(void)
{
	return (gpio_read(GPIO_PORT_IN) & MCR_STROBE) ? 0 : 1;
}

static irqreturn_t w55fa95_mcr700t_intr(int irq, void *dev_id)
{
	struct mcr700t_device *dev = dev_id;
	u32 port = gpio_read(GPIO_PORT_IN);
	u32 status = gpio_read(GPIO_IRQ_STATUS);

	if (!(status & MCR_IRQ_SOURCE))
		return IRQ_NONE;
	if (!(port & MCR_STROBE)) {
		spin_lock(&dev->bit_lock);
		write_q_dat(&dev->bit_q, (port & MCR_DATA) ? 0 : 1);
		spin_unlock(&dev->bit_lock);
		tasklet_schedule(&dev->tasklet);
		irq_bit_cnt++;
	}
	gpio_write(GPIO_IRQ_STATUS, MCR_IRQ_SOURCE);
	return IRQ_HANDLED;
}

static int take_bit(void *ctx)
{
	struct mcr700t_device *dev = ctx;
	unsigned long flags;
	int bit;

	spin_lock_irqsave(&dev->bit_lock, flags);
	bit = read_q_dat(&dev->bit_q);
	spin_unlock_irqrestore(&dev->bit_lock, flags);
	return bit;
}

/* Called with char_lock held (the tasklet holds it for the whole run). */
static int put_char(void *ctx, unsigned char c)
{
	struct mcr700t_device *dev = ctx;

	return write_q_dat(&dev->char_q, c);
}

static void mcr700t_tsklet(struct tasklet_struct *t)
{
	struct mcr700t_device *dev = from_tasklet(dev, t, tasklet);
	const struct mcr700t_io io = { take_bit, put_char, dev };
	struct mcr700t_run run;

	spin_lock(&dev->char_lock);
	mcr700t_tsklet_run(&dev->dec, jiffies, &io, &run);
	spin_unlock(&dev->char_lock);

	if (run.overflows)
		printk_ratelimited(KERN_WARNING "%s: DQ overflow\n", "mcr700t_tsklet");
	if (run.queued)
		wake_up_interruptible(&dev->read_wait);
}

/* Both queues emptied and the assembler back to waiting for a swipe. */
static void mcr700t_reset(struct mcr700t_device *dev)
{
	unsigned long flags;

	spin_lock_bh(&dev->char_lock);
	spin_lock_irqsave(&dev->bit_lock, flags);
	reset_q_dat(&dev->bit_q);
	spin_unlock_irqrestore(&dev->bit_lock, flags);
	reset_q_dat(&dev->char_q);
	mcr700t_decoder_restart(&dev->dec);
	spin_unlock_bh(&dev->char_lock);
}

static int chars_waiting(struct mcr700t_device *dev)
{
	int n;

	spin_lock_bh(&dev->char_lock);
	n = get_q_dat_remain(&dev->char_q);
	spin_unlock_bh(&dev->char_lock);
	return n;
}

/* No per-open state; the characters are a stream, so there is no seeking. */
static int mcr700t_open(struct inode *inode, struct file *file)
{
	return nonseekable_open(inode, file);
}

static int mcr700t_release(struct inode *inode, struct file *file)
{
	return 0;
}

static ssize_t mcr700t_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
	struct mcr700t_device *dev = &mcr700t;
	unsigned char chunk[64];
	size_t copied = 0;

	if (count == 0)
		return 0;
	for (;;) {
		if (mutex_lock_interruptible(&dev->read_lock))
			return -ERESTARTSYS;
		if (chars_waiting(dev) > 0)
			break;
		mutex_unlock(&dev->read_lock);
		if (file->f_flags & O_NONBLOCK)
			return -EAGAIN;
		/* The condition is the queue itself, so a character queued
		 * between the check above and the sleep still wakes us. */
		if (wait_event_interruptible(dev->read_wait, chars_waiting(dev) > 0))
			return -ERESTARTSYS;
	}

	while (copied < count) {
		size_t n = 0;
		size_t want = min(count - copied, sizeof(chunk));
		int c;

		spin_lock_bh(&dev->char_lock);
		while (n < want && (c = read_q_dat(&dev->char_q)) >= 0)
			chunk[n++] = (unsigned char)c;
		dev->total_read += n;
		spin_unlock_bh(&dev->char_lock);
		if (n == 0)
			break;
		if (copy_to_user(buf + copied, chunk, n)) {
			mutex_unlock(&dev->read_lock);
			return -EFAULT;
		}
		copied += n;
	}
	mutex_unlock(&dev->read_lock);
	return copied;
}

static long mcr700t_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	struct mcr700t_device *dev = &mcr700t;
	void __user *uarg = (void __user *)arg;
	s32 value;

	switch (cmd) {
	case MCR700T_IOC_PORT: {
		u8 port = strobe_low();

		return copy_to_user(uarg, &port, 1) ? -EFAULT : 0;
	}
	case MCR700T_IOC_GET_TOTAL:
		spin_lock_bh(&dev->char_lock);
		value = (s32)dev->dec.total_byte;
		spin_unlock_bh(&dev->char_lock);
		return copy_to_user(uarg, &value, sizeof(value)) ? -EFAULT : 0;
	case MCR700T_IOC_SET_TOTAL:
		if (copy_from_user(&value, uarg, sizeof(value)))
			return -EFAULT;
		spin_lock_bh(&dev->char_lock);
		dev->dec.total_byte = value;
		spin_unlock_bh(&dev->char_lock);
		return 0;
	case MCR700T_IOC_RESET:
		mcr700t_reset(dev);
		return 0;
	default:
		return -EINVAL;
	}
}

static const struct file_operations mcr700t_fops = {
	.owner = THIS_MODULE,
	.open = mcr700t_open,
	.release = mcr700t_release,
	.read = mcr700t_read,
	.unlocked_ioctl = mcr700t_ioctl,
	.compat_ioctl = compat_ptr_ioctl,
};

/* /proc/hx_cr: one entry per row, read through seq_file, written as a
 * number (decimal, 0x hexadecimal or leading-0 octal). */
struct proc_desc {
	const char *name;
	umode_t mode;
	int (*show)(struct seq_file *m, void *v);
	void (*store)(unsigned long value);
	bool takes_number;
};

static int show_verbose(struct seq_file *m, void *v)
{
	seq_printf(m, "%d\n", verbose_f);
	return 0;
}

static void store_verbose(unsigned long value)
{
	verbose_f = value ? 1 : 0;
}

static int show_port(struct seq_file *m, void *v)
{
	seq_printf(m, "0x%02x\n", strobe_low());
	return 0;
}

static int show_bitpos(struct seq_file *m, void *v)
{
	int bitpos;

	spin_lock_bh(&mcr700t.char_lock);
	bitpos = mcr700t.dec.bitpos;
	spin_unlock_bh(&mcr700t.char_lock);
	seq_printf(m, "%d\n", bitpos);
	return 0;
}

static int show_total_byte(struct seq_file *m, void *v)
{
	long total;

	spin_lock_bh(&mcr700t.char_lock);
	total = mcr700t.dec.total_byte;
	spin_unlock_bh(&mcr700t.char_lock);
	seq_printf(m, "%ld\n", total);
	return 0;
}

static void store_total_byte(unsigned long value)
{
	spin_lock_bh(&mcr700t.char_lock);
	mcr700t.dec.total_byte = (long)value;
	spin_unlock_bh(&mcr700t.char_lock);
}

static int show_total_read(struct seq_file *m, void *v)
{
	long total;

	spin_lock_bh(&mcr700t.char_lock);
	total = mcr700t.total_read;
	spin_unlock_bh(&mcr700t.char_lock);
	seq_printf(m, "%ld\n", total);
	return 0;
}

static void store_total_read(unsigned long value)
{
	spin_lock_bh(&mcr700t.char_lock);
	mcr700t.total_read = (long)value;
	spin_unlock_bh(&mcr700t.char_lock);
}

static void store_reset(unsigned long value)
{
	mcr700t_reset(&mcr700t);
}

static int show_dbg(struct seq_file *m, void *v)
{
	unsigned long task_bit_cnt, task_cnt;

	spin_lock_bh(&mcr700t.char_lock);
	task_bit_cnt = mcr700t.dec.task_bit_cnt;
	task_cnt = mcr700t.dec.task_cnt;
	spin_unlock_bh(&mcr700t.char_lock);
	seq_printf(m, "%ld::%ld(%ld)\n", (long)READ_ONCE(irq_bit_cnt), (long)task_bit_cnt,
		   (long)task_cnt);
	return 0;
}

static int show_build(struct seq_file *m, void *v)
{
	seq_printf(m, "%s::%s\n", HX_CR_BUILD_DATE, HX_CR_BUILD_TIME);
	return 0;
}

/* Nothing is writable by anyone but root: the counters and the reset change
 * what the card service reads. */
static const struct proc_desc proc_desc[] = {
	{ "verbose", 0644, show_verbose, store_verbose, true },
	{ "port", 0444, show_port, NULL, false },
	{ "bitpos", 0444, show_bitpos, NULL, false },
	{ "total_byte", 0644, show_total_byte, store_total_byte, true },
	{ "total_read", 0644, show_total_read, store_total_read, true },
	{ "reset", 0200, NULL, store_reset, false },
	{ "dbg", 0444, show_dbg, NULL, false },
	{ "build", 0444, show_build, NULL, false },
};

#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 17, 0)
#define pde_data PDE_DATA
#endif

static int proc_show(struct seq_file *m, void *v)
{
	const struct proc_desc *desc = m->private;

	return desc->show ? desc->show(m, v) : 0;
}

static int proc_open(struct inode *inode, struct file *file)
{
	return single_open(file, proc_show, pde_data(inode));
}

static ssize_t proc_write(struct file *file, const char __user *ubuf, size_t len, loff_t *off)
{
	const struct proc_desc *desc = pde_data(file_inode(file));
	unsigned long value = 0;
	char text[32];
	int err;

	if (!desc->store)
		return -EIO;
	if (desc->takes_number) {
		if (len >= sizeof(text))
			return -EINVAL;
		if (copy_from_user(text, ubuf, len))
			return -EFAULT;
		text[len] = '\0';
		err = kstrtoul(strim(text), 0, &value);
		if (err)
			return err;
	}
	desc->store(value);
	return len;
}

static const struct proc_ops mcr700t_proc_ops = {
	.proc_open = proc_open,
	.proc_read = seq_read,
	.proc_lseek = seq_lseek,
	.proc_release = single_release,
	.proc_write = proc_write,
};

static void mcr700t_proc_create(void)
{
	size_t i;

	mcr700t_proc_dir = proc_mkdir(HX_CR_NAME, NULL);
	if (!mcr700t_proc_dir) {
		pr_err("hx_cr: Can't create /proc/hx_cr\n");
		return;
	}
	for (i = 0; i < ARRAY_SIZE(proc_desc); i++) {
		if (!proc_create_data(proc_desc[i].name, proc_desc[i].mode, mcr700t_proc_dir,
				      &mcr700t_proc_ops, (void *)&proc_desc[i]))
			pr_err("hx_cr: Can't create /proc/hx_cr/%s\n", proc_desc[i].name);
	}
}

/* The node the kernel makes for the device is root's alone. */
#if LINUX_VERSION_CODE < KERNEL_VERSION(6, 2, 0)
static char *mcr700t_devnode(struct device *dev, umode_t *mode)
#else
static char *mcr700t_devnode(const struct device *dev, umode_t *mode)
#endif
{
	if (mode)
		*mode = 0600;
	return NULL;
}

static void mcr700t_free_queues(struct mcr700t_device *dev)
{
	kfree(dev->bit_q.data);
	kfree(dev->char_q.data);
	dev->bit_q.data = NULL;
	dev->char_q.data = NULL;
}

/* Kept in the object on every architecture (__used), so that a build for
 * another one still checks all of it against the kernel's symbols. */
static int __init __used mcr700t_setup(void)
{
	struct mcr700t_device *dev = &mcr700t;
	unsigned char *bits, *chars;
	int err;

	memset(dev, 0, sizeof(*dev));
	irq_bit_cnt = 0;
	verbose_f = 0;
	dev->name = HX_CR_NAME;
	dev->irq = HX_CR_IRQ;

	bits = kzalloc(MCR700T_BIT_QUEUE_SIZE, GFP_KERNEL);
	chars = kzalloc(MCR700T_CHAR_QUEUE_SIZE, GFP_KERNEL);
	if (!bits || !chars) {
		kfree(bits);
		kfree(chars);
		return -ENOMEM;
	}
	init_q_dat(&dev->bit_q, bits, MCR700T_BIT_QUEUE_SIZE);
	init_q_dat(&dev->char_q, chars, MCR700T_CHAR_QUEUE_SIZE);
	mutex_init(&dev->read_lock);
	spin_lock_init(&dev->bit_lock);
	spin_lock_init(&dev->char_lock);
	init_waitqueue_head(&dev->read_wait);
	mcr700t_decoder_init(&dev->dec, jiffies);
	tasklet_setup(&dev->tasklet, mcr700t_tsklet);

	err = register_chrdev_region(devno, 1, HX_CR_NAME);
	if (err)
		goto fail_queues;
	pr_alert("hx_cr:(%d %d)\n", HX_CR_MAJOR, HX_CR_MINOR);

	cdev_init(&dev->cdev, &mcr700t_fops);
	dev->cdev.owner = THIS_MODULE;
	if (cdev_add(&dev->cdev, devno, 1)) {
		pr_notice("error when adding cdev\n");
		err = -ENODEV;
		goto fail_region;
	}

#if LINUX_VERSION_CODE < KERNEL_VERSION(6, 4, 0)
	dev->class = class_create(THIS_MODULE, HX_CR_NAME);
#else
	dev->class = class_create(HX_CR_NAME);
#endif
	if (IS_ERR(dev->class)) {
		/* The platform may make the node itself; go on without. */
		dev->class = NULL;
	} else {
		dev->class->devnode = mcr700t_devnode;
		device_create(dev->class, NULL, devno, NULL, HX_CR_NAME);
	}

	gpio_write(GPIO_DIR_SET, gpio_read(GPIO_DIR_SET) | 0xE00);
	gpio_write(GPIO_DIR_CLEAR, gpio_read(GPIO_DIR_CLEAR) & ~0xE00u);
	gpio_write(GPIO_PULL, gpio_read(GPIO_PULL) | 0x300000);
	gpio_write(GPIO_IRQ_EDGE, (gpio_read(GPIO_IRQ_EDGE) & 0xFBFFFBFFu) | 0x400);
	gpio_write(GPIO_IRQ_STATUS, gpio_read(GPIO_IRQ_STATUS) & MCR_IRQ_SOURCE);

	err = request_irq(dev->irq, w55fa95_mcr700t_intr, IRQF_SHARED | IRQF_TRIGGER_FALLING,
			  HX_CR_NAME, dev);
	if (err)
		goto fail_cdev;

	mcr700t_proc_create();
	return 0;

fail_cdev:
	if (dev->class) {
		device_destroy(dev->class, devno);
		class_destroy(dev->class);
	}
	cdev_del(&dev->cdev);
fail_region:
	unregister_chrdev_region(devno, 1);
fail_queues:
	tasklet_kill(&dev->tasklet);
	mcr700t_free_queues(dev);
	return err;
}

static int __init mcr700t_init(void)
{
	/* The reader's lines exist on the W55FA95 only: elsewhere the module
	 * builds but refuses to load rather than touch registers that are not
	 * there. */
	if (!IS_ENABLED(CONFIG_ARM)) {
		pr_err("hx_cr: the card reader's GPIO controller exists on the W55FA95 only\n");
		return -ENODEV;
	}
	return mcr700t_setup();
}

static void __exit mcr700t_exit(void)
{
	struct mcr700t_device *dev = &mcr700t;

	/* No interrupt may schedule the tasklet again once it is stopped. */
	free_irq(dev->irq, dev);
	tasklet_kill(&dev->tasklet);
	if (mcr700t_proc_dir)
		proc_remove(mcr700t_proc_dir);
	if (dev->class) {
		device_destroy(dev->class, devno);
		class_destroy(dev->class);
	}
	cdev_del(&dev->cdev);
	unregister_chrdev_region(devno, 1);
	mcr700t_free_queues(dev);
	pr_alert("hx_cr Bye bye.\n");
}

module_init(mcr700t_init);
module_exit(mcr700t_exit);

MODULE_DESCRIPTION("MCR-700T Driver for W55FA95_halvX");
MODULE_LICENSE("GPL");
