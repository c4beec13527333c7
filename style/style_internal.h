/* What the files of the style layer share and nothing outside uses: the
 * accessors a style attribute kept from before it became one, the
 * inheritance record and the fill store behind it. */
#ifndef VEK_STYLE_INTERNAL_H
#define VEK_STYLE_INTERNAL_H
#include "style/style.h"
#include "kernel/vek.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vekstyle {

/* Longest run of holders a walk visits: far beyond any real chain. */
constexpr int kMaxWalk = 64;

/* Hash of an (object, name) pair for the layer's caches. */
struct keypair_hash {
    size_t operator()(const std::pair<void *, symbol *> &k) const
    {
        /* pointers share their low bits: mix them so buckets spread */
        uint64_t h = (uint64_t)(uintptr_t)k.first * 0x9E3779B97F4A7C15ull ^
                     ((uint64_t)(uintptr_t)k.second >> 4) * 0xC2B2AE3D27D4EB4Full;
        return (size_t)(h ^ (h >> 29));
    }
};


/* The get and set functions an attribute had before the style accessors
 * replaced them: its custom ones, else the standard ones of its layout. */
struct kept_accessors {
    method get = nullptr;
    method set = nullptr;
};
void keep_accessors(_attr *a);
const kept_accessors *kept_of(_attr *a);
t_vek_err kept_get(void *o, _attr *a, long *ac, atom **av);
t_vek_err kept_set(void *o, _attr *a, long ac, atom *av);

/* The inheritance record (nobox "inheritab") in an object's extension store. */
struct inheritab {
    object ob;
    _hashtab *flags;   /* attribute -> bits (plain integers) */
    _hashtab *fills;   /* attribute -> own fill dictionary (owned) */
};
void inheritab_initclass();
inheritab *inheritab_of(void *o, bool create);
/* A box with styles whose record is not made yet (made on first need). */
bool waits_for_record(void *o);
bool has_ownvalue(void *o, symbol *name);
void set_ownvalue(void *o, symbol *name, bool own);

bool is_style(void *o);
bool is_fill_attr(void *o, symbol *name);
/* The atoms a style stores for an attribute and a class (borrowed, valid
 * until the style's values change); -1 when it holds none. */
t_vek_err stored_value(_style *s, symbol *attrname, symbol *classname, long *n, atom **stored);
/* A style's parent holder: the global style for "global", else the style
 * of that name seen from box; -1 when it names none. */
long style_parent(_style *x, void *box, void **out);
bool is_patcher(void *o);
bool is_box(void *o);
void *patcher_of(void *o);             /* a box's or any object's patcher ("#P"), null when none */
symbol *stylename_of(void *o);         /* the style an object names: a style's parent, a box's "style" */
/* Settings (attribute-of-attribute values) of an attribute record. */
_attr *setting_of(_attr *a, symbol *setting);
symbol *setting_sym(_attr *a, symbol *setting);     /* null unless a symbol */
long setting_long_of(_attr *a, symbol *setting);    /* 0 when missing */
bool has_setting(void *o, symbol *attrname, symbol *setting);

/* Fills: the own fill dictionary of o for an attribute (borrowed), and the
 * getter of the dictionary sub-attribute. */
_dictionary *own_fill(void *o, symbol *attrname);
void store_own_fill(void *o, symbol *attrname, _dictionary *copy);
t_vek_err fill_read(void *o, symbol *attrname, long *ac, atom **av);
t_vek_err fill_dictattr_getter(void *o, void *attr, long *ac, atom **av);

/* The read of a style attribute for o under a name (the resolution walk). */
t_vek_err resolve(void *o, _attr *a, symbol *name, long *ac, atom **av);
/* Three or four numbers from 0 to 1; anything else is reported for o. */
bool valid_colour(void *o, symbol *name, long ac, const atom *av);
/* Tells the read cache that holders may have moved. */
void style_changed();
/* Whether two values are one for the style (floats compared at 8 bits). */
bool same_value(long ac, const atom *av, long bc, const atom *bv);

/* A table of this layer: main thread only, so it takes no lock. */
_hashtab *unlocked_table(long slots, long flags);

/* Makes sure o's atoms can hold n values: the caller's block when it is big
 * enough, else a new one (the caller frees it). -4 when memory runs out. */
t_vek_err make_room(long n, long *ac, atom **av);

/* A name from a file or message that may name a file in one folder: not
 * empty, "." or "..", and without a separator. */
bool plain_name(const char *name);
/* The JSON text of a dictionary. */
std::string json_text(_dictionary *d);
/* The largest colour, theme or style file read. */
constexpr size_t kMaxStyleFile = 16 * 1024 * 1024;
/* A JSON file of this layer as a dictionary, read only when it is a
 * regular file of at most kMaxStyleFile bytes; null when it can't be read
 * or parsed, said as "<kind> file <native>: <reason>". */
_dictionary *read_json_file(const std::string &native, const char *kind);
/* Whether the atoms are all numbers; all texts (symbols or strings). */
bool all_numbers(long ac, const atom *av);
bool all_texts(long ac, const atom *av);

void dynamiccolor_class_declared(vekclass *c, symbol *attrname);
void defaults_init_global(_style *global);

/* The patcher document's styles and colours as the patcher layer reaches
 * them (style_install_interfaces): a style of its "styles" merged into the
 * patcher, every local style written under "styles", and the patcher's
 * "style" and own colours written and read. */
long patcher_mergestyle(void *patcher, _dictionary *d, long *conflict);
void patcher_writestyles(void *patcher, _dictionary *pd);
void patcher_writecolors(void *patcher, _dictionary *d);
void patcher_readcolors(void *patcher, _dictionary *d);
} // namespace vekstyle
#endif
