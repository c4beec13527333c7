/* The key-command tables: for each context (a class name space, "box" or
 * another name) the commands that single keys run in a patcher, the key
 * that inserts each object class, and the instruction text shown for a
 * command.
 *
 * A record is an atom array [n, 0, kind, n arguments] in one block that
 * the command table owns; replacing a key's record frees the old one and
 * forgets its instructions, so no table keeps a pointer to a freed record.
 * The tables live until the process ends. */
#include "ui/menus/keycommands.h"

#include <map>
#include <string>
#include <utility>

namespace {

using keytable = std::map<symbol *, atom *>;

std::map<symbol *, keytable> &commands()
{
    static auto *t = new std::map<symbol *, keytable>(); /* never destroyed: it outlives every caller */
    return *t;
}

std::map<symbol *, symbol *> &insertobjects()
{
    static auto *t = new std::map<symbol *, symbol *>();
    return *t;
}

std::map<atom *, symbol *> &instructions()
{
    static auto *t = new std::map<atom *, symbol *>();
    return *t;
}

/* A key or context as a symbol: a digit key arrives as a number. */
symbol *name_of(const atom *a)
{
    if (atom_gettype(a) == ATOM_SYM)
        return atom_getsym(a);
    if (atom_gettype(a) == ATOM_LONG)
        return gensym(std::to_string((long)atom_getlong(a)).c_str());
    return nullptr;
}

/* The first n atoms as names; false when there are fewer or one is none. */
bool names(long argc, atom *argv, long n, symbol **out)
{
    if (argc < n)
        return false;
    for (long i = 0; i < n; ++i)
        if (!(out[i] = name_of(argv + i)))
            return false;
    return true;
}

atom *make_record(symbol *kind, long n, atom *args)
{
    auto *r = (atom *)sysmem_newptr((long)sizeof(atom) * (n + 3));
    if (!r)
        return nullptr;
    atom_setlong(r, n);
    atom_setlong(r + 1, 0);
    atom_setsym(r + 2, kind);
    for (long i = 0; i < n; ++i)
        r[3 + i] = args[i];
    return r;
}

void store(symbol *context, symbol *key, atom *record)
{
    atom *&slot = commands()[context][key];
    if (slot) {
        instructions().erase(slot);
        sysmem_freeptr(slot);
    }
    slot = record;
}

atom *find(symbol *context, symbol *key)
{
    auto c = commands().find(context);
    if (c == commands().end())
        return nullptr;
    auto k = c->second.find(key);
    return k == c->second.end() ? nullptr : k->second;
}

void answer_empty(atom *result)
{
    if (result)
        atom_setsym(result, VEK_SYM(""));
}

} // namespace

t_vek_err keycommands_define(object *, symbol *, long argc, atom *argv, atom *)
{
    symbol *n[3];
    if (!names(argc, argv, 3, n))
        return VEK_ERR_GENERIC;
    symbol *key = n[0], *context = n[1], *kind = n[2];
    atom *record = make_record(kind, argc - 3, argv + 3);
    if (!record)
        return VEK_ERR_OUT_OF_MEMORY;
    store(context, key, record);
    if (kind == VEK_SYM("insertobj") && argc > 3 && atom_gettype(argv + 3) == ATOM_SYM)
        insertobjects()[atom_getsym(argv + 3)] = key;
    return VEK_ERR_NONE;
}

t_vek_err keycommands_lookup(object *, symbol *, long argc, atom *argv, atom *result)
{
    answer_empty(result);
    symbol *n[2];
    if (!names(argc, argv, 2, n))
        return VEK_ERR_GENERIC;
    atom *record = find(n[0], n[1]);
    if (record && result)
        atom_setobj(result, record);
    return VEK_ERR_NONE;
}

t_vek_err keycommands_defineinstructions(object *, symbol *, long argc, atom *argv, atom *)
{
    symbol *n[3];
    if (!names(argc, argv, 3, n))
        return VEK_ERR_GENERIC;
    atom *record = find(n[0], n[1]);
    if (!record)
        return VEK_ERR_GENERIC;
    instructions()[record] = n[2];
    return VEK_ERR_NONE;
}

t_vek_err keycommands_lookupinstructions(object *, symbol *, long argc, atom *argv, atom *result)
{
    answer_empty(result);
    symbol *n[2];
    if (!names(argc, argv, 2, n))
        return VEK_ERR_GENERIC;
    atom *record = find(n[0], n[1]);
    auto it = record ? instructions().find(record) : instructions().end();
    if (it != instructions().end() && result)
        atom_setsym(result, it->second);
    return VEK_ERR_NONE;
}

VEK_BEGIN_C

symbol *interface_lookupinsertobj(symbol *classname)
{
    auto it = insertobjects().find(classname);
    return it == insertobjects().end() ? nullptr : it->second;
}

long interface_keycommand_enabled(atom *record, symbol *name_space)
{
    if (!record)
        return 0;
    symbol *kind = atom_getsym(record + 2);
    if (kind == VEK_SYM("keycommandmenu") || kind == VEK_SYM("zoomkey") || name_space == VEK_SYM("box"))
        return 1;
    if (kind != VEK_SYM("insertobj") || atom_getlong(record) < 1 || atom_gettype(record + 3) != ATOM_SYM)
        return 0;
    return class_findbyname(name_space, atom_getsym(record + 3)) != nullptr;
}

VEK_END_C
