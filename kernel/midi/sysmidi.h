/* The MIDI system: the "sysmidi" object bound to "#SM", its drivers, the
 * input and output port lists with letters and channel offsets, the saved
 * set-up per driver, the packet FIFO that carries input from driver threads
 * to the scheduler poll, and output to a port's driver.
 *
 * The FIFO is written and read only under the global scheduler's list lock;
 * it grows by doubling up to MIDIFIFO_MAXBYTES and drops what does not fit
 * beyond that. Port lists change on the main thread under their write lock
 * and are read anywhere under the read lock. Port record layout: sched.h. */
#ifndef VEK_KERNEL_SYSMIDI_H
#define VEK_KERNEL_SYSMIDI_H
#include "kernel/types.h"
#include "kernel/time/sched.h"

#define MIDIFIFO_INITBYTES 8192
#define MIDIFIFO_MAXBYTES (1L << 20)
#define MIDIPACKET_HEADERBYTES 32

/* Port creation flags. */
enum { MIDIPORT_ENABLED = 1, MIDIPORT_BYMESSAGE = 2, MIDIPORT_SAVE = 4, MIDIPORT_NOLIST = 8 };

/* The fields the MIDI system reads from a driver object: a driver class's
 * instance begins with this record. */
typedef void (*mididriver_send_fn)(void *driver, _midiportinfo *port, long count, long b1, long b2, long b3);
typedef struct _mididriver {
    object d_ob;
    symbol *d_name;                  /* for example "coremidi" */
    char d_usable;                   /* set by its "mididriverinfo"; 0 discards the driver */
    char d_pad[7];
    mididriver_send_fn d_send;       /* outputs 1 to 3 bytes */
} _mididriver;

/* The MIDI system object (class "sysmidi" in "nobox"). */
typedef struct _sysmidi {
    object m_ob;
    struct _midififo *m_fifo;        /* ring indexes */
    unsigned char *m_buffer;         /* the bytes the ring indexes */
    _linklist *m_drivers;
    _linklist *m_inports;
    _linklist *m_outports;
    _linklist *m_missingin;          /* saved settings of ports no driver has made */
    _linklist *m_missingout;
    short m_opened;                  /* every driver was sent "openports" */
} _sysmidi;

/* The creator a MIDI object hands getmidiargs. */
typedef void *(*getmidiargs_creator)(t_atom_long portid, t_atom_long n1, t_atom_long n2, short count, short abbrev,
                                     short found);

VEK_BEGIN_C
/* Start-up, drivers, shutdown. */
VEK_API void sysmidi_initclass(void);
VEK_API void sysmidi_createinstance(void);
VEK_API void *sysmidi_getinstance(void);
VEK_API void sysmidi_initdrivers(void);
VEK_API void sysmidi_adddriver(void *driver);
VEK_API void sysmidi_openports(void *obj);
VEK_API void sysmidi_stop(void);
VEK_API long sysmidi_hasdriver(void);
VEK_API long sysmidi_usingdriver(void);

/* Ports. */
VEK_API _midiportinfo *sysmidi_createport(t_atom_long id, void *ref, symbol *name, void *driver, long isinput,
                                          long flags);
VEK_API t_atom_long sysmidi_uniqueid(void);
VEK_API void sysmidi_deletemarked(long isinput);
VEK_API long sysmidi_purge_missing(void);     /* forgets the settings of ports no driver has; 0 */
/* A port name from the system as UTF-8 in out (size bytes with the
 * terminator): a byte that starts no valid sequence is read as Latin-1,
 * and the text is cut before the character that would not fit. */
VEK_API void sysmidi_conformname(const char *in, char *out, long size);
VEK_API _midiportinfo *sysmidi_nametoport(symbol *name, long isinput);
VEK_API _midiportinfo *sysmidi_nametoport_flags(symbol *name, long isinput, long partial);
VEK_API _midiportinfo *sysmidi_abbrevtoport(long letter, long isinput);
VEK_API _midiportinfo *sysmidi_idtoport(t_atom_long id, long isinput);
VEK_API long sysmidi_idtooffset(t_atom_long id, long isinput);
VEK_API _midiportinfo *sysmidi_offsettoport(long offset, long isinput);
VEK_API _midiportinfo *sysmidi_data1toport(t_atom_long value, long isinput);
VEK_API _midiportinfo *sysmidi_indextoport(long index, long isinput);
VEK_API long sysmidi_porttoindex(_midiportinfo *port, long isinput);
VEK_API symbol *sysmidi_indextoname(long index, long isinput);
VEK_API long sysmidi_getindexedports(long isinput, _midiportinfo ***ports);
VEK_API void sysmidi_iterate(void (*fn)(_midiportinfo *port, void *arg), void *arg, long isinput);
VEK_API long sysmidi_numinports(void);
VEK_API long sysmidi_numoutports(void);
VEK_API long sysmidi_inchans(void);
VEK_API long sysmidi_outchans(void);
VEK_API _linklist *sysmidi_getinports(void *instance);   /* null: the instance's */
VEK_API _linklist *sysmidi_getoutports(void *instance);
VEK_API void sysmidi_doportenable(_midiportinfo *port, long flag);
VEK_API void sysmidi_domappingenable(_midiportinfo *port, long flag, long isinput);
VEK_API long sysmidi_has_outgoing_mapping(void);
VEK_API void sysmidi_updateobjects(_midiportinfo *port, long isinput);
VEK_API t_atom_long sysmidi_parseport(symbol *name, long isinput, short *abbrev, short *found);
VEK_API void sysmidi_listinfo(void);
VEK_API void *getmidiargs(getmidiargs_creator creator, long isinput, symbol *classname, long argc, const atom *argv);

/* Packets. */
VEK_API void sysmidi_enqbigpacket(_midiportinfo *port, const unsigned char *data, long length, long stamp,
                                  double time);
VEK_API long sysmidi_haspacket(void);
VEK_API long sysmidi_rcvpacket(_midipacket *packet);
VEK_API void sysmidi_sendbytes(_midiportinfo *port, long count, long b1, long b2, long b3);

/* The built-in ALSA sequencer driver (class "coremidi" in "nobox"). */
VEK_API void alsamidi_initclass(void);
VEK_END_C
#endif
