/* What the bpatcher offers the editor around it: its two context-menu
 * items, the patcher files, help files and clippings dropped on it, the
 * old text form of its creation, and the file browser's query and moved
 * files. */
#include "ui/bpatcher/bpatcher_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/searchpath.h"
#include "kernel/time/defer.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "ui/drag/jdrag.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

_jpatcher *jpatcher_lastcompleted();

namespace {

_jpatchercontroller *parent_controller(t_bpatcher *x)
{
    _jpatcher *parent = (_jpatcher *)jbox_get_patcher(&x->box);
    return parent ? (_jpatchercontroller *)jpatcher_get_controller(parent) : nullptr;
}

symbol *format_tr(const char *format, const char *value)
{
    char text[VEK_PATH_MAX + 128];
    std::snprintf(text, sizeof text, gensym_tr(format)->name, value);
    return gensym(text);
}

/* A new default patcher for the user (the default template's settings, shown
 * in its window) holding a copy of the held patcher, pasted as one step. */
void new_patcher_with_contents(t_bpatcher *x)
{
    auto *made = (_jpatcher *)vekpatcher_jpatcher_newdefault();
    if (!made)
        return;
    _dictionary *content = dictionary_new();
    object_method(x->patcher, VEK_SYM("appendtodictionary"), content);
    if (auto *c = (_jpatchercontroller *)jpatcher_get_controller(made))
        jpatchercontroller_pastefromdictionary(c, content, 0);
    object_free(content);
}

/* Asked with item 0: the two entries and their count (0 while nothing is
 * held). Asked with an entry's number (1 or 2): its action. */
void bpatcher_contextmenu(t_bpatcher *x, long *item, symbol **entries)
{
    if (!item)
        return;
    const char *shown = x->embed ? gensym_tr("Embedded Patcher")->name : x->name->name;
    if (*item == 0) {
        if (!x->patcher || !entries)
            return;
        const bool original = !x->embed && x->classset;
        entries[0] = format_tr(original ? "Open Original %s" : "New Patcher With Contents of %s", shown);
        entries[1] = format_tr("New View of %s", shown);
        *item = 2;
        return;
    }
    if (!x->patcher)
        return;
    if (*item == 2) {
        bpatcher_openwindow(x->patcher);
    } else if (*item == 1 && !x->embed && x->classset) {
        /* the file itself in a window of its own, as the Open command shows it */
        object *original = (object *)fileload(x->name->name, x->path);
        if (original && zgetfn(original, VEK_SYM("vis")))
            object_method(original, VEK_SYM("vis"));
        char name[VEK_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", x->name->name);
        vekpatcher_recent_add(name, x->path, x->filetype, 0);
    } else if (*item == 1) {
        new_patcher_with_contents(x);
    }
}

/* ---- drops ---- */

bool droppable(t_jdrag *drag)
{
    for (const char *role : {"patcher", "helpfile", "clipping"})
        if (jdrag_matchdragrole(drag, gensym(role), 0))
            return true;
    return false;
}

long bpatcher_acceptsdrag_unlocked(t_bpatcher *x, t_jdrag *drag, object *)
{
    if (!droppable(drag))
        return 0;
    jdrag_add(drag, (object *)x, VEK_SYM("drag_replace"), gensym_tr("Set Patcher")->name, nullptr);
    return 1;
}

/* The first bpatcher box of the clipping's patcher, else an embedded
 * bpatcher naming the file: the box record that replaces this box. */
_dictionary *clipping_box(const char *name, short path)
{
    _dictionary *file = nullptr;
    _dictionary *box = nullptr;
    object *patcher = nullptr;
    long n = 0;
    atom *boxes = nullptr;
    if (dictionary_read(name, path, &file) == VEK_ERR_NONE && file &&
        dictionary_getdictionary(file, VEK_SYM("patcher"), &patcher) == VEK_ERR_NONE && patcher &&
        dictionary_getatoms((_dictionary *)patcher, VEK_SYM("boxes"), &n, &boxes) == VEK_ERR_NONE)
        for (long i = 0; i < n && !box; i++) {
            object *entry = atom_getobj(boxes + i), *b = nullptr;
            symbol *cls = nullptr;
            if (object_valid(entry) && dictionary_getdictionary((_dictionary *)entry, VEK_SYM("box"), &b) == VEK_ERR_NONE &&
                b && dictionary_getsym((_dictionary *)b, VEK_SYM("vekclass"), &cls) == VEK_ERR_NONE &&
                cls == VEK_SYM("bpatcher"))
                box = dictionary_clone((_dictionary *)b);
        }
    if (file)
        object_free(file);
    if (!box) {
        box = dictionary_new();
        dictionary_appendsym(box, VEK_SYM("vekclass"), VEK_SYM("bpatcher"));
        dictionary_appendlong(box, VEK_SYM("embed"), 1);
        dictionary_appendsym(box, VEK_SYM("name"), gensym(name));
    }
    return bpatcher_wrapbox(box);
}

void replace_clipping(t_bpatcher *x, symbol *, long, atom *argv)
{
    char name[VEK_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        object_error((object *)x, "can't locate file %s", name);
        return;
    }
    _jpatchercontroller *c = parent_controller(x);
    if (!c)
        return;
    _dictionary *d = clipping_box(name, path);
    atom target;
    atom_setobj(&target, &x->box);
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("dragpatcher"));
    jpatchercontroller_replaceboxes(c, d, 1, &target, 0);
    jpatchercontroller_endtransaction(c);
    object_free(d);
}

void bpatcher_drag_replace(t_bpatcher *x, t_jdrag *drag, void *index, object *)
{
    symbol *name = gensym(jdrag_getitemstring(drag, (long)(t_ptr_int)index, 0, VEK_PATH_MAX));
    _jpatchercontroller *c = parent_controller(x);
    if (!c || name == VEK_SYM(""))
        return;
    if (jdrag_matchdragrole(drag, VEK_SYM("clipping"), 0)) {
        atom a;
        atom_setsym(&a, name);
        defer_low(x, (method)replace_clipping, nullptr, 1, &a);
        return;
    }
    atom args[5];
    atom_setsym(args, VEK_SYM("name"));
    atom_setlong(args + 1, 0);
    atom_setlong(args + 2, 1);
    atom_setsym(args + 3, name);
    atom_setobj(args + 4, &x->box);
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("dragpatcher"));
    jpatchercontroller_setattr_imp(c, VEK_SYM("setattr"), 5, args);
    jpatchercontroller_endtransaction(c);
}

/* ---- the old text form ---- */

/* "x y width height offset-x offset-y [name [flags]] args...": the
 * creation dictionary's entries. Flags: 1 border, 2 embed, 4 noscroll. */
void bpatcher_stdargs(void *, _dictionary *d, symbol *, long argc, atom *argv)
{
    if (!d || argc < 6 || !argv) {
        error("bpatcher: too few arguments in the old text form");
        return;
    }
    atom rect[4], offset[2];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, (double)atom_getlong(argv + i));
    for (int i = 0; i < 2; i++)
        atom_setfloat(offset + i, (double)atom_getlong(argv + 4 + i));
    dictionary_appendatoms(d, VEK_SYM("patching_rect"), 4, rect);
    dictionary_appendatoms(d, VEK_SYM("offset"), 2, offset);
    long next = 6;
    if (next < argc && atom_gettype(argv + next) == ATOM_SYM)
        dictionary_appendsym(d, VEK_SYM("name"), atom_getsym(argv + next++));
    if (next < argc && atom_gettype(argv + next) == ATOM_LONG) {
        const t_atom_long flags = atom_getlong(argv + next++);
        dictionary_appendlong(d, VEK_SYM("border"), flags & 1 ? 1 : 0);
        dictionary_appendlong(d, VEK_SYM("embed"), flags & 2 ? 1 : 0);
        dictionary_appendlong(d, VEK_SYM("noscroll"), flags & 4 ? 1 : 0);
    }
    if (next < argc)
        dictionary_appendatoms(d, VEK_SYM("args"), std::min<long>(argc - next, BPATCHER_MAX_ARGS), argv + next);
}

/* The embedded patcher the old text read after the box: held from now on,
 * and "#BP" goes back to what it named before. */
void bpatcher_pop(t_bpatcher *x, long)
{
    VEK_SYM("#BP")->thing = (object *)x->savedBP;
    x->savedBP = nullptr;
    object *newest = g_vek_newest;
    if (!newest || !object_valid(newest) || !jpatcher_is_patcher(newest))
        newest = (object *)jpatcher_lastcompleted();
    if (newest && object_valid(newest) && jpatcher_is_patcher(newest) && !jpatcher_get_box((_jpatcher *)newest) &&
        (void *)newest != (void *)jbox_get_patcher(&x->box))
        bpatcher_setpatcher(x, newest);
}

/* ---- the file browser and moved files ---- */

void bpatcher_getfilesquery(t_bpatcher *, atom *out)
{
    if (!out)
        return;
    atom record[2];
    atom_setsym(record, VEK_SYM("bpatchers"));
    atom_setsym(record + 1, VEK_SYM("replace"));
    atom_setobj(out, atomarray_new(2, record));
}

void bpatcher_updatepath(t_bpatcher *x)
{
    if (!x->classset || !bpatcher_named(x->name))
        return;
    if (short moved = updatepath_pathhaschanged(x->name->name, x->path))
        x->path = moved;
}

} // namespace

void bpatcher_menu_messages(vekclass *c)
{
    class_addmethod(c, (method)bpatcher_contextmenu, "contextmenu", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_acceptsdrag_unlocked, "acceptsdrag_unlocked", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_drag_replace, "drag_replace", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_stdargs, "stdargs", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_pop, "pop", ATOM_DEFLONG, 0L);
    class_addmethod(c, (method)bpatcher_getfilesquery, "getfilesquery", ATOM_CANT, 0L);
    class_addmethod(c, (method)bpatcher_updatepath, "updatepath", ATOM_CANT, 0L);
}
