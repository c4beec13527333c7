/* The search-path link with a remote peer: the peer makes one
 * "remotevekpathsync" with the id of its own counterpart; top-level folders
 * added to or leaving the search path here are announced to it ("addpath",
 * "removepath"), and its own "addpath", "removepath" and "addpaths" change
 * the search path here without being echoed back. Main thread. */
#include "environment/vekobject/vekobj.h"
#include "kernel/atomarray.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/vek.h"
#include "remote/vekremote.h"

#include <cstddef>
#include <vector>

namespace {

struct pathsync {
    object ob;
    symbol *localobjid;
    symbol *remoteobjid;
    void *remote;
    long applying;
};

vekclass *s_class = nullptr;
pathsync *s_instance = nullptr;

void *pathsync_new(symbol *, long argc, atom *argv)
{
    pathsync *x = (pathsync *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->localobjid = symbol_unique();
    x->localobjid->thing = x;
    x->remoteobjid = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    x->remote = nullptr;
    x->applying = 0;
    s_instance = x;
    VEK_SYM("##remotevekpathsync_instance##")->thing = x;
    return x;
}

void pathsync_free(pathsync *x)
{
    if (x->remote)
        object_free(x->remote); /* the proxy of the peer's link */
    x->remote = nullptr;
    if (x->localobjid && x->localobjid->thing == x)
        x->localobjid->thing = nullptr;
    if (s_instance == x) {
        s_instance = nullptr;
        VEK_SYM("##remotevekpathsync_instance##")->thing = nullptr;
    }
}

void announce(pathsync *x, symbol *selector, short path, long flag)
{
    if (x->applying)
        return;
    if (!x->remote) {
        symbol *url = vekserver_getremoteurl();
        if (!x->remoteobjid || !url)
            return;
        x->remote = remote_object_get(url->name, x->remoteobjid, 0, nullptr);
        if (!x->remote)
            return;
    }
    char name[VEK_PATH_MAX];
    if (path_topathname(path, "", name) != 0)
        return;
    atom av[2], rv = {};
    atom_setsym(av, gensym(name));
    atom_setlong(av + 1, flag);
    remote_object_method_typed(x->remote, selector, 2, av, &rv, 0, nullptr);
}

void pathsync_notifyadded(pathsync *x, short path, long recursive) { announce(x, VEK_SYM("addpath"), path, recursive); }
void pathsync_notifyremoved(pathsync *x, short path) { announce(x, VEK_SYM("removepath"), path, 0); }

void add(pathsync *x, symbol *folder, long recursive)
{
    x->applying = 1;
    path_addnamed(PATH_PREF_SEARCH, folder->name, (short)(recursive != 0));
    x->applying = 0;
}

t_vek_err pathsync_addpath(pathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    long result = -1;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        add(x, atom_getsym(argv), argc > 1 ? (long)atom_getlong(argv + 1) : 0);
        result = 0;
    }
    if (rv)
        atom_setlong(rv, result);
    return VEK_ERR_NONE;
}

t_vek_err pathsync_removepath(pathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    long result = -1;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        x->applying = 1;
        path_removenamed(PATH_PREF_SEARCH, atom_getsym(argv)->name);
        x->applying = 0;
        result = 0;
    }
    if (rv)
        atom_setlong(rv, result);
    return VEK_ERR_NONE;
}

t_vek_err pathsync_addpaths(pathsync *x, symbol *, long argc, atom *argv, atom *rv)
{
    for (long i = 0; i + 1 < argc; i += 2)
        if (atom_gettype(argv + i) == ATOM_SYM)
            add(x, atom_getsym(argv + i), (long)atom_getlong(argv + i + 1));
    if (rv)
        atom_setlong(rv, 0);
    return VEK_ERR_NONE;
}

t_vek_err pathsync_getallpaths(pathsync *, symbol *, long, atom *, atom *rv)
{
    std::vector<atom> pairs;
    long roots = 0;
    for (t_pathlink *l = g_path_pathlist_search; l; l = l->next) {
        if (l->root != l->path)
            continue;
        roots++;
        char name[VEK_PATH_MAX];
        if (path_topathname(l->path, "", name) != 0)
            continue;
        atom a[2];
        atom_setsym(a, gensym(name));
        atom_setlong(a + 1, l->recursive);
        pairs.insert(pairs.end(), a, a + 2);
    }
    if (roots && rv)
        atom_setobj(rv, atomarray_new((long)pairs.size(), pairs.data()));
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void remotevekpathsync_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("remotevekpathsync", (method)pathsync_new, (method)pathsync_free, sizeof(pathsync),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)pathsync_notifyadded, "notifypathadded", ATOM_CANT, 0);
    class_addmethod(c, (method)pathsync_notifyremoved, "notifypathwillberemoved", ATOM_CANT, 0);
    class_addmethod(c, (method)pathsync_addpath, "addpath", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)pathsync_removepath, "removepath", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)pathsync_getallpaths, "getallpaths", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)pathsync_addpaths, "addpaths", ATOM_GIMMEBACK, 0);
    class_addattr(c, attr_offset_new("localobjid", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(pathsync, localobjid)));
    class_addattr(c, attr_offset_new("remoteobjid", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(pathsync, remoteobjid)));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
    gensym("addpath");
    gensym("removepath");
    gensym("##remotevekpathsync_instance##");
}

VEK_END_C
