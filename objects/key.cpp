/* key and keyup, and the dispatch of key events to them.
 *
 * Each direction has four owner-less master outlets, made with the first
 * object of its class and never freed; every instance's outlets are
 * connections of them, so one send on a master outlet reaches every
 * instance, and a key's independent code reaches all instances before any
 * of them gets the modifiers. Called on the main thread only. */
#include "objects/builtins.h"
#include "objects/common.h"

namespace {

using namespace vekobj;

enum { KEY_CHAR, KEY_CODE, KEY_MODIFIERS, KEY_INDEPENDENT, KEY_OUTLETS };

struct t_key {
    object ob;
    outlet *outs[KEY_OUTLETS];
};

/* One direction: its class and its master outlets (null until the first object). */
struct direction {
    const char *name;
    const char *verb;     /* "Pressed" or "Released" */
    vekclass *cls;
    outlet *masters[KEY_OUTLETS];
};

direction s_down = {"key", "Pressed", nullptr, {}};
direction s_up = {"keyup", "Released", nullptr, {}};

direction &direction_of(void *x)
{
    return object_class(x) == s_down.cls ? s_down : s_up;
}

void *key_make(direction &d)
{
    t_key *x = (t_key *)object_alloc(d.cls);
    if (!x)
        return nullptr;
    if (!d.masters[0])
        for (outlet *&m : d.masters)
            m = outlet_new(nullptr, "int");
    for (long i = KEY_OUTLETS - 1; i >= 0; i--) {
        x->outs[i] = outlet_new(x, "int");
        outlet_add(d.masters[i], x->outs[i]);
    }
    return x;
}

void *key_new()
{
    return key_make(s_down);
}

void *keyup_new()
{
    return key_make(s_up);
}

void key_free(t_key *x)
{
    direction &d = direction_of(x);
    for (long i = 0; i < KEY_OUTLETS; i++)
        if (x->outs[i])
            outlet_rm(d.masters[i], x->outs[i]);
}

void key_assist(t_key *x, void *, long, long index, char *text)
{
    static const char *const what[KEY_OUTLETS] = {"ASCII Code", "Platform-Specific Keyboard Code", "Modifier Keys",
                                                  "Platform-Independent Keyboard Code"};
    if (index >= 0 && index < KEY_OUTLETS)
        assist(text, "%s of Key %s", what[index], direction_of(x).verb);
}

long key_keyboard(t_key *)
{
    return 1;
}

/* The application's modifier flags in the classic event-modifier layout. */
t_atom_long modifier_value(long flags)
{
    static const long map[][2] = {{1, 256}, {2, 512}, {256, 1024}, {8, 2048}, {4, 4096}};
    t_atom_long v = 0;
    for (const auto &m : map)
        if (flags & m[0])
            v |= m[1];
    return v;
}

long dispatch(direction &d, vek_keyrecord &r, bool down)
{
    if (void *notifier = VEK_SYM("##eventnotifier##")->thing)
        object_notify(notifier, down ? VEK_SYM("key") : VEK_SYM("keyup"), &r);
    if (down && (r.resultflags & 1))
        return 1;
    if (!d.masters[0])
        return 0;
    if (r.modifiers & 512)
        return 1;
    outlet_int(d.masters[KEY_INDEPENDENT], r.independentcode);
    outlet_int(d.masters[KEY_MODIFIERS], modifier_value(r.modifiers));
    if (r.platformcode != -1)
        outlet_int(d.masters[KEY_CODE], r.platformcode);
    if (r.character != 0)
        outlet_int(d.masters[KEY_CHAR], r.character);
    return 1;
}

vekclass *key_class(direction &d, method newfn)
{
    vekclass *c = class_new(d.name, newfn, (method)key_free, sizeof(t_key), nullptr, ATOM_NOTHING, 0);
    class_setnoinlet(c, 1);
    class_addmethod(c, (method)key_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)key_keyboard, "(keyboard)", ATOM_CANT, 0);
    object_addattr_parse(class_getmethod_object(c, VEK_SYM("(keyboard)")), "documentable", VEK_SYM("long"), 0, "1");
    register_box(c);
    return c;
}

} // namespace

VEK_BEGIN_C

void key_initclass(void)
{
    if (!s_down.cls)
        s_down.cls = key_class(s_down, (method)key_new);
}

void keyup_initclass(void)
{
    if (!s_up.cls)
        s_up.cls = key_class(s_up, (method)keyup_new);
}

long vek_unicodekeydown(long character, long platformcode, long modifiers, long independentcode)
{
    return vek_unicodekeydown_flags(character, platformcode, modifiers, independentcode, 0);
}

long vek_unicodekeydown_flags(long character, long platformcode, long modifiers, long independentcode,
                              long resultflags)
{
    vek_keyrecord r = {character, platformcode, modifiers, independentcode, resultflags};
    return dispatch(s_down, r, true);
}

long vek_unicodekeyup(long character, long platformcode, long modifiers, long independentcode)
{
    vek_keyrecord r = {character, platformcode, modifiers, independentcode, 0};
    return dispatch(s_up, r, false);
}

VEK_END_C
