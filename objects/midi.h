/* The MIDI boxes: the common head every MIDI input and output box begins
 * with and the way it binds a port, the input hooks the scheduler hands
 * incoming MIDI to, the byte parser and formatter, the sequencer and the
 * score follower, and the interface glue (port menus, set-up
 * notifications) that the application installs at start-up.
 *
 * A MIDI box talks to at most one port at a time: `port` when bound, else
 * every port (`allports` 1), else none. Input boxes hear every message of
 * their kind through one named hub per kind and filter by port and channel
 * on their own scheduler. */
#ifndef VEK_OBJECTS_MIDI_H
#define VEK_OBJECTS_MIDI_H
#include "kernel/vek.h"
#include "objects/send.h"

/* The head of every MIDI input and output box. */
typedef struct _midicommon {
    object ob;
    void *plug;                  /* the enclosing device's plug interface, or null */
    _midiportinfo *port;         /* the bound port, or null */
    _through *hub;               /* input boxes: the receive hub they hang on */
    char input;                  /* 1 input, 0 output */
    t_atom_long portnumber;      /* the named port's id + 1, 0 when no port was named */
    short channel;               /* 1-based across ports, 0 any (outputs: as given) */
    short letter;                /* 1 "a" .. 26 "z", 0 none */
    short savedletter;           /* the letter given at creation */
    char enabled;
    char matchport;              /* only an exactly named port may be used */
    char raw;                    /* "midiin" and "midiout" */
    signed char allports;        /* 1 every port, 0 the bound one, -1 outputs follow their channel */
} t_midicommon;

/* What the user interface lends the MIDI boxes. Any entry may be null: a
 * missing popup or dialog answers as if cancelled, a missing window shows
 * nothing. */
typedef struct _midiobj_ui {
    /* Pops up a menu of count items ("-" a separator) with one item checked
     * (-1 none), moved by dx, dy pixels from the mouse; the chosen item's
     * command id (its 1-based position), 0 when cancelled. */
    long (*popup)(long count, const char *const *items, long checked, long dx, long dy);
    /* The open and save dialogs: 0 when a file was chosen (name, a
     * VEK_FILENAME_MAX buffer, path and type set), non-zero when cancelled.
     * The save dialog proposes name and preselects the type `selected`. */
    short (*open_dialog)(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count);
    short (*saveas_dialog)(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                           t_fourcc selected);
    void (*setup_show)(void);        /* makes and shows the MIDI set-up window */
    void (*setup_invalidate)(void);  /* redraws it when it exists */
} t_midiobj_ui;

VEK_BEGIN_C
/* Registers the MIDI input, output, parser and formatter classes, then
 * installs the scheduler's channel-message input hooks. */
VEK_API void vek_internals_midi_init(void);
VEK_API void midiin_initclass(void);     /* midiin, xmidiin, rtin, sysexin and the raw input hook */
VEK_API void midiparse_initclass(void);
VEK_API void midiformat_initclass(void);
VEK_API void seq_initclass(void);
VEK_API void follow_initclass(void);
/* Adds the legacy creator "seq" to the "#N" class factory. */
VEK_API void seq_qnew_register(vekclass *c);
VEK_API void *seq_new(symbol *sel, long argc, atom *argv);

/* The scheduler's MIDI input hooks. */
VEK_API void stdin_sendinput(void *sched, t_atom_long state, _midiportinfo *port, unsigned char *data, double time);
VEK_API void stdin_handlemapping(t_atom_long state, _midiportinfo *port, unsigned char *data, double time);
VEK_API void midiin_sendinput(long kind, void *sched, t_atom_long state, _midiportinfo *port, unsigned char *data,
                              long count, double time);

/* Port binding. setup runs first in every creator; letter is the found
 * port's letter index, found whether the port argument named a port. */
VEK_API void midicommon_setup(t_midicommon *x, t_atom_long portid, long channel, short letter, short found,
                              long input);
VEK_API void midicommon_port(t_midicommon *x, symbol *s, long argc, atom *argv);
VEK_API void midicommon_portchanged(t_midicommon *x, _midiportinfo *port, long flag);
/* The port to use now: the plug's when there is a plug and no port. */
VEK_API _midiportinfo *midicommon_getport(t_midicommon *x);
/* "##" + kind + "_" + class name + "##": the hub of a class. */
VEK_API symbol *midicommon_getsymbol(const char *kind, symbol *classname);

/* The interface layer. */
VEK_API void midiobj_set_ui(const t_midiobj_ui *ui);    /* copied; null removes it */
VEK_API void midicommon_ui_initclass(vekclass *c);
/* midicommon_ui_initclass for every MIDI input and output class. */
VEK_API void midicommon_ui_initclasses(void);
VEK_API void sysmidi_ui_initclass(void);
/* Port popups. flags: 1 no "All" item, 2 a "None" item, 4 (with 2) "None"
 * checked. 0 nothing chosen; -1 "None" (port null); 1 "All" (port null) or
 * a port. */
VEK_API long sysmidi_inputdialog(symbol *classname, long flags, _midiportinfo **port);
VEK_API long sysmidi_outputdialog(symbol *classname, long flags, _midiportinfo **port);
VEK_API void midicommon_ui_dblclick(t_midicommon *x);
/* The object's menu items: a new block of *count symbols the caller frees
 * with sysmem_freeptr; the checked item begins with "!". */
VEK_API void midicommon_ui_objectspecific_enumerate(t_midicommon *x, long *count, symbol ***items);
VEK_API void midicommon_ui_objectspecific_itemchosen(t_midicommon *x, long index);
VEK_END_C

#ifdef __cplusplus
namespace vekobj {
/* The message and attribute set every MIDI class shares. */
void midicommon_addmethods(vekclass *c, long input);
/* Attaches an input box to the hub of its class, on its scheduler (later,
 * on the main thread, when the hub is busy); detaches it. */
void midicommon_attach(t_midicommon *x);
void midicommon_detach(t_midicommon *x);
/* Binds a port chosen by name, menu or popup: port, letter and
 * portnumber, and allports 0. */
void midicommon_bind(t_midicommon *x, _midiportinfo *p);
/* Clears the port for "none" or "all" (all: every port for boxes that are
 * not raw). */
void midicommon_unbind(t_midicommon *x, bool all);
/* An output box's port at sending time: the plug's, else the port of its
 * channel when it follows its channel; null when it may send nowhere. */
_midiportinfo *midicommon_outport(t_midicommon *x);
/* The port at channel offset 16 * ((channel - 1) / 16), for outputs that
 * follow their channel. */
_midiportinfo *midicommon_channelport(long channel);
/* The constructor of class K of a family of MIDI classes: it parses the
 * arguments and hands the class index on to the family's maker. */
typedef void *(*midi_make_fn)(int kind, t_atom_long portid, t_atom_long n1, t_atom_long n2, short count,
                              short letter, short found);
template <midi_make_fn Make, int K>
void *midi_creator(t_atom_long portid, t_atom_long n1, t_atom_long n2, short count, short letter, short found)
{
    return Make(K, portid, n1, n2, count, letter, found);
}
template <midi_make_fn Make, const char *const *Names, long Input, int K>
void *midi_new(symbol *, long argc, atom *argv)
{
    return getmidiargs(midi_creator<Make, K>, Input, gensym(Names[K]), argc, argv);
}
/* The index of the box's class among the classes of its family, 0 when
 * it is none of them. */
inline int midi_kindof(void *x, vekclass *const *classes, int count)
{
    for (int k = 0; k < count; k++)
        if (object_class(x) == classes[k])
            return k;
    return 0;
}
/* The "zerobased" attribute of pgmin and pgmout. */
void midi_zerobased_attr(vekclass *c, long offset);
void midi_input_initclass(const char *name);
void midi_output_initclass(const char *name);
/* The classes of one family each: notein, polyin, ctlin, bendin, touchin,
 * pgmin; and midiout with noteout, polyout, ctlout, bendout, touchout, pgmout. */
void midi_input_classes_init();
void midi_output_classes_init();
/* The named hubs of MIDI input and the raw input hook, which MIDI input
 * reaches before any box of their classes exists (once). */
void midi_input_hubs_init();
/* What the MIDI layer needs before its first box: the hubs, the scheduler's
 * input hooks, and the port-change handling. */
void midi_eager_init();
/* The installed interface, all null when none. */
t_midiobj_ui midiobj_ui();
/* Holds the timer region of an object's scheduler, which its clocks run
 * in: what the main thread does under it never overlaps a clock task of
 * the object (the region is recursive, so a task may take it again). */
struct timer_region {
    explicit timer_region(void *o) : lock(scheduler_get_timer_critical(scheduler_fromobject(o)))
    {
        if (lock)
            systhread_mutex_lock(lock);
    }
    ~timer_region()
    {
        if (lock)
            systhread_mutex_unlock(lock);
    }
    timer_region(const timer_region &) = delete;
    timer_region &operator=(const timer_region &) = delete;
    systhread_mutex lock;
};
} // namespace vekobj
#endif
#endif
