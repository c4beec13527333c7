/* Helpers shared by the built-in object sources (not part of the host API):
 * cached symbols, the box being made, bounded hint texts, attribute
 * declarations, the one way a list of atoms leaves an outlet, and the
 * records and methods that several classes hold alike (number stores, the
 * entry blocks of trigger and unpack, the routing of gate and switch).
 * Nothing here keeps state of its own. */
#ifndef VEK_OBJECTS_COMMON_H
#define VEK_OBJECTS_COMMON_H
#include "objects/objects.h"

#ifdef __cplusplus
namespace vekobj {

constexpr long ASSIST_MAX = 500;   /* hint texts are cut to this many bytes */
enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

/* The inlet a message came in by, for an owner whose proxies (numbered from
 * 1) keep their number in its word `stuff` while they deliver: where that
 * is 0, no proxy of the owner is delivering and it is the left inlet. */
inline long inlet_of(void *owner, long stuff) { return stuff ? proxy_getinlet(owner) : 0; }

/* The box being made, against which creation errors are posted (may be null). */
inline void *newbox() { return VEK_SYM("#B")->thing; }

/* Writes a hint text, cut to ASSIST_MAX bytes. */
void assist(char *text, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* A snapshot value of one atom holding the object (-1 for none). */
t_vek_err getvalueof_object(void *held, long *ac, atom **av);
/* The hint of an inlet or outlet from tables of fixed texts. */
void assist_table(char *text, long kind, long index, const char *const *inlets, long nin,
                  const char *const *outlets, long nout);

/* One message of atoms: none a bang, a symbol first its selector, one
 * number an int or float, several a list. */
void outlet_message(outlet *x, long argc, const atom *argv);

/* Declares an attribute of an instance field with its label, style and
 * (when not null) category; shown among the basic attributes when basic. */
_attr *declare_attr(vekclass *c, const char *name, const char *type, long offset, const char *label,
                    const char *style, const char *category, bool basic);
/* Attribute settings, one symbol or parsed text. */
void attr_setting(vekclass *c, const char *name, const char *setting, const char *text);
/* Keeps a number attribute at min or above (and at max or below when
 * usemax): its "min" and "max" settings for editors, and a clip filter so
 * that every set, from arguments, messages or an editor, stores a value
 * in range. */
void attr_clip(vekclass *c, const char *name, long min, bool usemax = false, long max = 0);

/* Sets a "fuzzy" attribute: a number is its own epsilon, the symbol
 * "epsilon" one millionth, and the atom is kept as the value; anything else
 * is refused and changes nothing. */
t_vek_err fuzzy_store(atom *value, double *epsilon, long argc, const atom *argv);

/* The receiver of a "send" message: the valid object bound to its first
 * atom's symbol, or null (posted when the atom is missing or no symbol). */
void *send_target(void *x, long argc, const atom *argv);

/* One stored number that the left inlet stores and sends, "set" stores and
 * "bang" sends again: the int and float objects and the number boxes. */
struct t_intstore {
    object ob;
    outlet *out;
    t_atom_long value;
};
struct t_floatstore {
    object ob;
    outlet *out;
    double value;
};
/* "bang", "int", "float", "set" and "list" (spread by the kernel). */
void intstore_methods(vekclass *c);
void floatstore_methods(vekclass *c);
void intstore_int(t_intstore *x, t_atom_long n);
void intstore_set(t_intstore *x, t_atom_long n);
void floatstore_set(t_floatstore *x, double f);

/* The routing description of gate and switch for connection editors:
 * "numins", "numouts", "exclusive" 3, "offset" 1, "enablegain" 0 and, when
 * one route is open (in >= 0), "connections" holding {in, out, gain 1.0}. */
void routing_describe(_dictionary *d, long numins, long numouts, long in, long out);
/* The first route of a routing description ("in" and "out" default 0,
 * "gain" 1.0); false when it has none. */
bool routing_first(_dictionary *d, t_atom_long *in, t_atom_long *out, double *gain);

/* The head that trigger and unpack share: a count and an owned block of
 * entries, freed by fan_free. */
struct t_fan {
    object ob;
    long count;
    void *entries;
};
void fan_free(t_fan *x);

/* "inletinfo" of classes whose left inlet is the cold one. */
void inletinfo_coldleft(void *x, void *box, long index, char *flag);

/* Registers the class in "box" unless done already; aliases after. */
void register_box(vekclass *c, const char *const *aliases = nullptr);

/* A box made from its text ("+ 1") in the "box" namespace, outside any
 * patcher; null when the text names no class. Sends a message given as
 * text ("read take.mid") to an object. For programs that drive boxes
 * without a patcher. */
void *box_fromtext(const char *text);
void message_fromtext(void *o, const char *text);

} // namespace vekobj
#endif
#endif
