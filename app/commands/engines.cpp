/* The graphics-engine commands of the "vek" object: choosing the engine,
 * asking which one is chosen, and adding engines to the choices of the
 * "videoengine" and "gfxengine" preferences (their "enumvals").
 *
 * A choice list is read, extended by one name that is not there yet and
 * written back whole, so adding a name twice leaves it listed once. */
#include "app/commands/commands_private.h"

#include <vector>

namespace {

constexpr long kMaxChoices = 31;

symbol *first_symbol(long argc, atom *argv)
{
    return argc >= 1 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

void add_choice(object *x, symbol *preference, long argc, atom *argv)
{
    if (argc < 1)
        return;
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM && atom_getsym(argv + 1) != VEK_SYM("mac"))
        return; /* an engine for another platform */
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_attr_getvalueof(x, preference, VEK_SYM("enumvals"), &ac, &av) != VEK_ERR_NONE)
        return;
    std::vector<atom> choices(av, av + (ac > kMaxChoices ? kMaxChoices : ac));
    if (av)
        sysmem_freeptr(av);
    for (const atom &a : choices)
        if (atom_gettype(&a) == atom_gettype(argv) && atom_getsym(&a) == atom_getsym(argv) &&
            atom_getlong(&a) == atom_getlong(argv))
            return;
    choices.push_back(argv[0]);
    object_attr_attr_setvalueof(x, preference, VEK_SYM("enumvals"), (long)choices.size(), choices.data());
}

void m_installvideoengine(object *x, symbol *, long argc, atom *argv) { add_choice(x, VEK_SYM("videoengine"), argc, argv); }
void m_installglengine(object *x, symbol *, long argc, atom *argv) { add_choice(x, VEK_SYM("gfxengine"), argc, argv); }

void set_symbol(object *x, const char *attribute, symbol *value)
{
    if (value)
        object_attr_setsym(x, gensym(attribute), value);
}

void m_gfxengine(object *x, symbol *, long argc, atom *argv) { set_symbol(x, "gfxengine", first_symbol(argc, argv)); }

void m_glengine(object *x, symbol *, long argc, atom *argv)
{
    symbol *s = first_symbol(argc, argv);
    set_symbol(x, "gfxengine", s == VEK_SYM("gl3") ? VEK_SYM("glcore") : s);
}

void m_defaultglcontext(object *x, symbol *, long argc, atom *argv)
{
    set_symbol(x, "defaultglcontext", first_symbol(argc, argv));
}

/* The receiver gets the engine's name as a message without arguments. */
void tell_engine(object *x, const char *attribute, long argc, atom *argv)
{
    symbol *receiver = first_symbol(argc, argv);
    symbol *engine = object_attr_getsym(x, gensym(attribute));
    object *r = receiver ? (object *)receiver->thing : nullptr;
    if (r && engine && *engine->name && object_valid(r))
        typedmess(r, engine, 0, nullptr);
}

void m_getgfxengine(object *x, symbol *, long argc, atom *argv) { tell_engine(x, "gfxengine", argc, argv); }
void m_getglengine(object *x, symbol *, long argc, atom *argv) { tell_engine(x, "glengine", argc, argv); }

const commands_message kRows[] = {
    {"installvideoengine", (method)m_installvideoengine, ATOM_GIMME},
    {"installglengine", (method)m_installglengine, ATOM_GIMME},
    {"gfxengine", (method)m_gfxengine, ATOM_GIMME},
    {"glengine", (method)m_glengine, ATOM_GIMME},
    {"defaultglcontext", (method)m_defaultglcontext, ATOM_GIMME},
    {"getgfxengine", (method)m_getgfxengine, ATOM_GIMME},
    {"getglengine", (method)m_getglengine, ATOM_GIMME},
};

} // namespace

void commands_add_engine_messages(vekclass *c) { commands_addmessages(c, kRows); }
