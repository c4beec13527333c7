/* Inlet and outlet explanations (see the header). */
#include "ui/patcherview/assist.h"
#include "patcher/patcher_extensions.h"
#include "kernel/class.h"
#include "kernel/external.h"
#include "kernel/inlet.h"
#include "kernel/inlettype.h"
#include "kernel/object.h"
#include "kernel/outlet.h"
#include "kernel/symbol.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the text that explains an inlet or outlet and tells whether an inlet is cold. An object
// with an "assist" method writes its own answer, which is then prefixed with the box's description
// and scripting name; for one without, the text is put together from the description, the port's
// number and its type or the class's messages. Both ways write into the caller's buffer, which
// must hold ASSIST_STRING_MAX bytes. The empty methods at the end give a class the first way with
// no answer of its own.
typedef void (*assist_fn)(object *, void *, long, long, char *);
typedef void (*inletinfo_fn)(object *, void *, long, char *);

// Guards against a null symbol, a null name and an empty name alike.
bool named(symbol *s) { return s && s->name && *s->name; }

/* Names of the class's public methods for the first inlet: at most four,
 * joined by commas, "..." after the fourth; empty when there is none. */
std::string method_names(vekclass *c)
{
    long count = 0;
    auto **list = (messlist **)class_messlist_count(c, &count);
    std::string names;
    int taken = 0;
    for (long i = 0; list && i < count; i++) {
        const messlist *m = list[i];
        // ATOM_CANT marks methods with untyped arguments, which cannot be sent as messages from a
        // patcher.
        if (!m || !named(m->m_sym) || m->m_type[0] == ATOM_CANT)
            continue;
        const char *n = m->m_sym->name;
        // Leaves out numbered forms such as "in1" and "ft1" but keeps "int", whose third character
        // is no digit. Reading n[2] stays within the string, as two characters have already
        // matched.
        if (!std::strcmp(n, "preset") ||
            ((!std::strncmp(n, "in", 2) || !std::strncmp(n, "ft", 2)) && std::isdigit((unsigned char)n[2])))
            continue;
        if (taken++)
            names += ",";
        names += n;
        if (taken == 4) {
            names += "...";
            break;
        }
    }
    return names;
}

/* The type part of an inlet or outlet: "(type)", or empty. */
std::string type_part(symbol *type) { return named(type) ? "(" + std::string(type->name) + ")" : std::string(); }

void describe(_jbox *b, object *o, long kind, long index, char *text)
{
    // Without a description nothing is written, so the caller must have emptied the text
    // beforehand.
    symbol *description = jbox_getdescription(b);
    if (!named(description))
        return;
    symbol *varname = jbox_get_varname(b);
    const std::string name = named(varname) ? "(" + std::string(varname->name) + ") " : std::string();
    const char *d = description->name;
    if (kind == ASSIST_OUTLET) {
        outlet *out = outlet_nth(b, index);
        // Ports count from 0 in code and from 1 in the text: description "toggle", name "t1",
        // index 1 and type "int" give "toggle (t1) outlet 2 (int)". A port that is not found just
        // loses its type.
        std::snprintf(text, ASSIST_STRING_MAX, "%s %soutlet %ld %s", d, name.c_str(), index + 1,
                      type_part(out ? outlet_gettype(out) : nullptr).c_str());
    } else if (index > 0) {
        inlet *in = inlet_nth(b, index);
        std::snprintf(text, ASSIST_STRING_MAX, "%s %sinlet %ld %s", d, name.c_str(), index + 1,
                      type_part(in ? inlet_gettype(in) : nullptr).c_str());
    } else {
        vekclass *c = object_class(o);
        long count = 0;
        class_messlist_count(c, &count);
        // A patcher, or a class without messages, gets no message list, only "inlet 1".
        const bool plain = jpatcher_is_patcher(o) || object_classname(o) == VEK_SYM("patcher") || count == 0;
        const std::string names = plain ? std::string() : method_names(c);
        if (names.empty())
            std::snprintf(text, ASSIST_STRING_MAX, "%s %sinlet 1", d, name.c_str());
        else
            std::snprintf(text, ASSIST_STRING_MAX, "%s %sinlet 1 (%s)", d, name.c_str(), names.c_str());
    }
}

void assist_nothing(object *, void *, long, long, char *) {}
void inletinfo_nothing(object *, void *, long, char *) {}

} // namespace

VEK_BEGIN_C

char assist_inletiscold(void *box, long index)
{
    object *o = (object *)jbox_get_object((_jbox *)box);
    char cold = 0;
    // An object without "assist" is never asked, and the result stays 0 unless "inletinfo" sets
    // it.
    if (o && zgetfn(o, VEK_SYM("assist")))
        if (method info = zgetfn(o, VEK_SYM("inletinfo")))
            ((inletinfo_fn)info)(o, box, index, &cold);
    return cold;
}

void assist_getstring(void *box, long kind, long index, char *text, char *cold)
{
    if (!text)
        return;
    // Both results are cleared before any early return, so the caller never reads leftovers.
    text[0] = 0;
    if (cold)
        *cold = 0;
    _jbox *b = (_jbox *)box;
    object *o = b ? (object *)jbox_get_object(b) : nullptr;
    if (!o)
        return;
    method assist = zgetfn(o, VEK_SYM("assist"));
    if (!assist) {
        describe(b, o, kind, index, text);
        return;
    }
    // A patcher shows its box's name only when its attribute asks for it; other objects show it
    // regardless.
    const bool showName = !jpatcher_is_patcher(o) || object_attr_getchar(o, VEK_SYM("assistshowspatchername"));
    /* room past the objects' customary 512 bytes; what is kept is cut below */
    char answer[1024] = "";
    ((assist_fn)assist)(o, b, kind, index, answer);
    // Ends the string even if the method filled the whole buffer.
    answer[sizeof answer - 1] = 0;
    // An empty answer gets the prefix even where the name is otherwise hidden, so a described box
    // still says something. Description "metro", name "m1" and answer "On/Off" give "metro (m1):
    // On/Off".
    if (showName || !answer[0]) {
        char prefix[ASSIST_STRING_MAX] = "";
        symbol *description = jbox_getdescription(b);
        if (named(description)) {
            // Takes at most 511 bytes of the description; the snprintf calls cut whatever is still
            // too long.
            const std::string d(description->name, strnlen(description->name, 511));
            symbol *varname = jbox_get_varname(b);
            if (named(varname))
                std::snprintf(prefix, sizeof prefix, "%s (%s): ", d.c_str(), varname->name);
            else
                std::snprintf(prefix, sizeof prefix, "%s: ", d.c_str());
        }
        std::snprintf(text, ASSIST_STRING_MAX, "%s%s", prefix, answer);
    } else
        std::snprintf(text, ASSIST_STRING_MAX, "%s", answer);
    // Outlets keep the 0 set at the top, as does an object without "assist", which has returned by
    // now.
    if (kind == ASSIST_INLET && cold)
        *cold = assist_inletiscold(box, index);
}

void jpatcher_register_assist(vekclass *c)
{
    // ATOM_CANT fits the direct calls through typed pointers above, and it also keeps both names
    // out of the message list.
    class_addmethod(c, (method)assist_nothing, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)inletinfo_nothing, "inletinfo", ATOM_CANT, 0);
}

VEK_END_C

void assist_register() { class_extend(&jpatcher_extensions, "ui/patcherview: jpatcher_register_assist", jpatcher_register_assist); }
