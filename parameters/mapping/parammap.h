/* Parameter maps: each top-level patcher owns one map of mappings that let
 * an outside event source (a MIDI message, a computer key) drive a
 * parameter named by its long name. The map indexes its records by source
 * type and destination and, per source type, by source name, so an event
 * finds every mapping of its source with one lookup (none when the same
 * source sends again: the map caches the last source). The map is stored
 * in the top-level patcher's extension store under "##parameter_maps##"
 * and every map is on one process-wide list that the router walks.
 *
 * Direct operations change the store at once (under the map's write
 * lock); the undoable ones go through the top-level patcher's controller
 * on the main thread. Event threads read under the read lock. Functions
 * that take a patcher accept any patcher or box-owning object and work on
 * its top-level patcher's map; codes are 0 success, -1 failure. */
#ifndef VEK_PARAMETERS_MAPPING_PARAMMAP_H
#define VEK_PARAMETERS_MAPPING_PARAMMAP_H
#include "kernel/types.h"
#include "kernel/interfaces.h"

#include <stdint.h>

/* Source capability bits. */
enum { PARAMETER_MAP_TRIGGER = 1, PARAMETER_MAP_MIDI = 2 };

typedef struct _parameter_mapinfo {
    object *patcher;
    symbol *srctype;      /* "midi" or "key" */
    symbol *srcname;
    symbol *dstname;      /* long name of the destination */
    double min;           /* value of input 0 (may exceed max) */
    double max;
    double scale;         /* exponent of the normalised input */
    int64_t steps;        /* 0: continuous */
    uint32_t flags;
    char active;
    uint32_t relative;    /* 0..3 */
    uint32_t trigger;     /* 0..3 */
    uint32_t pickup;      /* 0..2 */
    double lastinput;     /* pickup state */
    char fresh;
} t_parameter_mapinfo;

typedef struct _parameter_map t_parameter_map;

typedef struct _parameter_map_source t_parameter_map_source;

typedef struct _parameter_map_sourceevent {
    symbol *srctype;
    symbol *srcname;
    _midi_eventnotification *midievent;   /* null for keys */
    t_atom_long rawvalue;
    double value;                         /* 0..1 */
    t_parameter_map_source *source;
    uint32_t flags;
    unsigned char result;                 /* bit 0: handled */
} t_parameter_map_sourceevent;

VEK_BEGIN_C
/* Start-up (main thread, once): the classes, the symbols, the named-key
 * tables and the router, attached to the global event notifier. */
VEK_API void parameter_map_init(void);

/* ---- maps and queries ---- */
/* The map of the patcher's top-level patcher, made when create is set. */
VEK_API t_parameter_map *parameter_map_get(void *patcher, long create);
VEK_API void parameter_map_initpatcher(void *patcher);
VEK_API long parameter_map_ismapped(void *patcher, symbol *srctype, symbol *dstname);
VEK_API long parameter_map_mapcount_forsource(void *patcher, symbol *srctype);
VEK_API long parameter_map_ismapping(void *patcher, symbol **type);
/* The stored record (valid until the next change of the map). */
VEK_API t_parameter_mapinfo *parameter_map_lookup_dst(t_parameter_map *x, symbol *srctype, symbol *dstname);
/* Copies of every record of a type (all types for null), in store order;
 * the caller frees the array with sysmem_freeptr. The count. */
VEK_API long parameter_map_getmappings(void *patcher, symbol *srctype, t_parameter_mapinfo **out);

/* ---- the dictionary forms ---- */
VEK_API _dictionary *parameter_mapinfo_todictionary(const t_parameter_mapinfo *info, long full);
/* Null when "srcname" (or, without arguments, "srctype" or "dstname") is
 * missing; free with sysmem_freeptr. */
VEK_API t_parameter_mapinfo *parameter_mapinfo_fromdictionary(object *patcher, symbol *srctype, symbol *dstname,
                                                              _dictionary *d);

/* ---- direct operations ---- */
VEK_API long parameter_map_docreate_direct(void *patcher, _dictionary *d);
VEK_API long parameter_map_dodelete_direct(void *patcher, _dictionary *d);
VEK_API long parameter_map_doupdate_direct(void *patcher, _dictionary *key, _dictionary *d);
VEK_API long parameter_map_fromdictionary_direct(void *patcher, _dictionary *d, long onlyexisting);
VEK_API long parameter_map_appendtodictionary(void *patcher, _dictionary *d);

/* ---- undoable operations (main thread) ---- */
VEK_API long parameter_map_docreate(t_parameter_map *x, const t_parameter_mapinfo *info);
VEK_API void parameter_map_create(t_parameter_map *x, const t_parameter_mapinfo *partial);
VEK_API long parameter_map_delete(t_parameter_map *x, const t_parameter_mapinfo *info, long refresh);
VEK_API long parameter_map_deletemap_forsource(void *patcher, symbol *srctype, symbol *dstname);
/* count 0 with null: every mapping. */
VEK_API long parameter_map_deletemaps(void *patcher, long count, const t_parameter_mapinfo *infos);
VEK_API long parameter_map_updatemap(void *patcher, const t_parameter_mapinfo *oldinfo,
                                     const t_parameter_mapinfo *newinfo);
VEK_API long parameter_map_updatesrcdst(void *patcher, const t_parameter_mapinfo *info, symbol *name,
                                        long destination, t_parameter_mapinfo *out);
VEK_API long parameter_map_active(void *patcher, const t_parameter_mapinfo *info, long on);
VEK_API long parameter_map_dofromdictionary(t_parameter_map *x, _dictionary *d);

/* ---- mapping mode and evaluation ---- */
VEK_API long parameter_map_mappingenabled(void *patcher, symbol *srctype, long on);
VEK_API long parameter_map_enablemapping(t_parameter_map *x, symbol *srctype, long on);
VEK_API void parameter_map_setlearning_forparameter(void *patcher, symbol *name);
VEK_API void parameter_map_event(t_parameter_map *x, t_parameter_map_sourceevent *e);
VEK_API double parameter_map_default_mapping(const t_parameter_mapinfo *info, double x);
/* -1: no new value. */
VEK_API long parameter_map_default_trigger(const t_parameter_mapinfo *info, double x, double *out);
/* After every value change of a parameter: schedules MIDI feedback. */
VEK_API void parameter_map_valueof_set(void *patcher, symbol *name);
/* MIDI entry point (the scheduler's MIDI thread). */
VEK_API void parameter_map_global_midievent(_midi_eventnotification *e);
/* Key entry point: what the global event notifier passes on (main thread). */
VEK_API void parameter_map_global_key(long character, long keycode, long modifiers, long special, long down);

/* ---- mapping files and the window (main thread) ---- */
/* Writes the map to a ".vekmap" file (null name: the save dialog). */
VEK_API long parameter_map_savemappings(void *patcher, symbol *name);
/* Replaces the map from a file in one undo step (a name not found, or
 * null: the open dialog). */
VEK_API long parameter_map_loadmappings(void *patcher, symbol *name);
/* Makes the map's window model (one per map; see parammapwindow.h). */
VEK_API void parameter_map_showmappings(void *patcher);
/* The map's window model, null until made. */
VEK_API object *parameter_map_getwindow(void *patcher);

/* ---- sources and readable names ---- */
VEK_API long parameter_map_global_verify_srctype(symbol *srctype);
/* Red, green, blue of a type's colour; 0 when the type is registered. */
VEK_API long parameter_map_source_colour(symbol *srctype, double *rgb);
VEK_API symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname);
/* Null when the readable name does not parse. */
VEK_API symbol *parameter_map_srcname_fromreadablesrcname(symbol *srctype, symbol *readable);
VEK_API symbol *parameter_map_source_midi_getreadablename(symbol *srcname);
VEK_API symbol *parameter_map_source_midi_setreadablename(symbol *readable);
VEK_API long parameter_map_source_midi_isequal(symbol *stored, symbol *event);
VEK_API symbol *parameter_map_source_key_getreadablename(symbol *srcname);
VEK_API symbol *parameter_map_source_key_setreadablename(symbol *readable);
VEK_API symbol *parameter_map_source_keycode_readablesym(long code, long modifiers);
VEK_API long parameter_map_source_keycode_fromreadablesym(const char *name);
VEK_END_C
#endif
