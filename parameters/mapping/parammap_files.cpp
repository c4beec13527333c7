/* Mapping files and the "mappings" box (see parammap.h), and the start-up
 * step of the mapping classes. */
#include "parameters/mapping/parammap_private.h"
#include "parameters/mapping/parammapwindow.h"
#include "parameters/hub/hubfollowers.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/time/defer.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <string>

using namespace vekmap;

namespace {

// Reads and writes mapping files and provides the "mappings" box, whose messages act on the map of
// the top patcher around it. A box message first resolves that map, then calls the load, save or
// show functions with the map's patcher. Reading, writing and opening by message go through defer,
// as they may put up a dialog or a window. Both file functions turn to a dialog when the given
// name leads to no file location, and both pass the mappings through a temporary dictionary that
// they free. parameter_map_init sets up the mapping classes before it registers the box.
const t_fourcc kMapType = ('m' << 24) | ('M' << 16) | ('a' << 8) | 'p';

struct MapBox {
    object ob;
    object *patcher;
    symbol *file;
};
vekclass *s_box_class = nullptr;

/* The name with the extension ".vekmap". */
std::string with_extension(const char *name)
{
    // Only the text after the last dot counts as the extension: "a" becomes "a.vekmap", "a.txt"
    // becomes "a.vekmap", and "a.b.txt" becomes "a.b.vekmap". A name that already ends in
    // ".vekmap" comes back as it is.
    std::string n(name);
    size_t dot = n.rfind('.');
    if (dot == std::string::npos)
        return n + ".vekmap";
    if (n.compare(dot, std::string::npos, ".vekmap"))
        return n.substr(0, dot) + ".vekmap";
    return n;
}

t_parameter_map *box_map(MapBox *x)
{
    // The top patcher is looked up at the first use and then kept. A failed lookup stores nothing,
    // so the next message tries again; callers must accept null until then.
    if (!x->patcher) {
        void *p = nullptr;
        if (object_obex_lookup(x, gensym("#P"), &p) != VEK_ERR_NONE || !p)
            return nullptr;
        x->patcher = (object *)jpatcher_get_toppatcher((_jpatcher *)p);
    }
    return parameter_map_get(x->patcher, 1);
}

void *box_new(symbol *, long ac, atom *av)
{
    auto *x = (MapBox *)object_alloc(s_box_class);
    if (!x)
        return nullptr;
    // The default must be in place before the attribute arguments are processed, because a "file"
    // argument goes through box_setfile, and a later assignment would wipe the name it stores.
    x->file = gensym("");
    attr_args_process(x, (short)ac, av);
    return x;
}

void box_mode(MapBox *x, symbol *type, long ac, atom *av)
{
    // A missing or non-numeric argument leaves the mode as it was. The check comes before box_map,
    // so a malformed message doesn't create a map either.
    if (ac < 1 || (av->a_type != ATOM_LONG && av->a_type != ATOM_FLOAT))
        return;
    if (t_parameter_map *m = box_map(x))
        parameter_map_enablemapping(m, type, atom_getlong(av) ? 1 : 0);
}
void box_midi(MapBox *x, symbol *, long ac, atom *av) { box_mode(x, gensym("midi"), ac, av); }
void box_key(MapBox *x, symbol *, long ac, atom *av) { box_mode(x, gensym("key"), ac, av); }

// Null stands for "no usable name", for a missing argument as well as a number; the load and save
// functions answer it with a file dialog.
symbol *name_arg(long ac, atom *av) { return ac > 0 && av->a_type == ATOM_SYM ? av->a_w.w_sym : nullptr; }

void do_read(MapBox *x, symbol *, long ac, atom *av)
{
    if (t_parameter_map *m = box_map(x))
        parameter_map_loadmappings(m->patcher, name_arg(ac, av));
}
void do_write(MapBox *x, symbol *, long ac, atom *av)
{
    if (t_parameter_map *m = box_map(x))
        parameter_map_savemappings(m->patcher, name_arg(ac, av));
}
void box_read(MapBox *x, symbol *s, long ac, atom *av) { defer(x, (method)do_read, s, ac, av); }
void box_write(MapBox *x, symbol *s, long ac, atom *av) { defer(x, (method)do_write, s, ac, av); }

/* The map's one window: its view made when it has none (at first, or
 * after it was closed), then shown. */
void box_dblclick(MapBox *x)
{
    t_parameter_map *m = box_map(x);
    if (!m)
        return;
    // The window field is read after this call, not before, since the map may get its window here.
    // It can still be null afterwards.
    parameter_map_showmappings(m->patcher);
    object *w = m->window;
    if (!w)
        return;
    // Each method is looked up before it is called, so a window without a view method is passed
    // over. A new view is followed by a window update before it is shown; an existing view is just
    // shown.
    auto *view = zgetfn(w, gensym("getpatcherview")) ? (object *)object_method(w, gensym("getpatcherview")) : nullptr;
    if (!view && zgetfn(w, gensym("makepatcherview"))) {
        view = (object *)object_method(w, gensym("makepatcherview"), (void *)0);
        if (view)
            parameter_map_window_update((t_parameter_map_window *)w);
    }
    if (view)
        object_method(view, gensym("vis"));
}
void box_open(MapBox *x) { defer(x, (method)box_dblclick, nullptr, 0, nullptr); }

t_vek_err box_setfile(MapBox *x, void *, long ac, atom *av)
{
    symbol *name = name_arg(ac, av);
    // The name is stored whether or not the load later succeeds; an argument that is no symbol
    // resets it to the empty symbol.
    x->file = name ? name : gensym("");
    // An empty name must not reach do_read, because loading without a name opens a dialog.
    // Clearing the attribute therefore leaves the current mappings alone.
    if (name && name->name[0]) {
        atom a;
        atom_setsym(&a, name);
        defer(x, (method)do_read, nullptr, 1, &a);
    }
    return VEK_ERR_NONE;
}

/* What the hub tells the map. */
const param_hub_map_calls kHubMapCalls = {parameter_map_valueof_set, parameter_map_appendtodictionary,
                                          parameter_map_fromdictionary_direct};

} // namespace

VEK_BEGIN_C

void parameter_map_init(void)
{
    parameter_map_initclass();
    param_hub_set_map_calls(&kHubMapCalls);
    parameter_map_sources_init();
    parameter_map_window_initclass();
    // This guard covers the box class alone; the calls above it run at each call of this function.
    // The class pointer is set last, once the class is registered.
    if (s_box_class)
        return;
    vekclass *c = class_new("mappings", (method)box_new, nullptr, sizeof(MapBox), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)box_midi, "midi", ATOM_GIMME, 0);
    class_addmethod(c, (method)box_key, "key", ATOM_GIMME, 0);
    class_addmethod(c, (method)box_open, "open", 0);
    class_addmethod(c, (method)box_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)box_read, "read", ATOM_GIMME, 0);
    class_addmethod(c, (method)box_write, "write", ATOM_GIMME, 0);
    class_addattr(c, attr_offset_new("file", gensym("symbol"), 0, nullptr, (method)box_setfile,
                                     offsetof(MapBox, file)));
    class_attr_addattr_parse(c, "file", "label", gensym("symbol"), 0, "\"Mappings File\"");
    class_attr_addattr_parse(c, "file", "style", gensym("symbol"), 0, "file");
    class_attr_addattr_parse(c, "file", "save", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_box_class = c;
}

long parameter_map_savemappings(void *patcher, symbol *name)
{
    // The 0 asks for an existing map only, whereas loading passes 1. With no map there is nothing
    // to save, and the function fails without a dialog.
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return -1;
    char file[2048] = "";
    short path = 0;
    t_fourcc type = kMapType, types[1] = {kMapType};
    bool ask = true;
    if (name && name->name[0]) {
        bool separator = std::strchr(name->name, '/') || std::strchr(name->name, ':');
        if (!path_frompotentialpathname(name->name, &path, file)) {
            // A bare name that can't be resolved goes to the default folder: "song" is saved there
            // as "song.vekmap". With a separator in the name, or with no default folder, the
            // dialog decides instead. The extension is forced for names settled here, not for one
            // chosen in the dialog.
            ask = false;
        } else if (!separator && (path = path_getdefault()) != 0) {
            strncpy_zero(file, name->name, sizeof file);
            ask = false;
        }
        if (!ask)
            strncpy_zero(file, with_extension(file).c_str(), sizeof file);
    }
    if (ask) {
        strncpy_zero(file, "Untitled.vekmap", sizeof file);
        if (interface_saveasdialog_extended(file, &path, &type, types, 1))
            return -1;
    }
    _dictionary *d = dictionary_new();
    parameter_map_appendtodictionary(x->patcher, d);
    t_vek_err err = dictionary_write(d, file, path);
    // The dictionary is freed on failure as well, so the write's result is kept in err first.
    object_free(d);
    return err ? -1 : 0;
}

long parameter_map_loadmappings(void *patcher, symbol *name)
{
    t_parameter_map *x = parameter_map_get(patcher, 1);
    if (!x)
        return -1;
    char file[2048] = "";
    short path = 0;
    t_fourcc type = 0, types[1] = {kMapType};
    bool found = false;
    if (name && name->name[0]) {
        // A slash marks a path to be resolved directly; other names are searched for. In both
        // branches a result of 0 means found.
        if (std::strchr(name->name, '/')) {
            found = !path_frompathname(name->name, &path, file);
        } else {
            strncpy_zero(file, name->name, sizeof file);
            /* the search path by name; the suffix need not be registered */
            found = !locatefile_extended(file, &path, &type, types, 0);
        }
    }
    if (!found) {
        // A failed lookup may leave text in the buffer, so it is emptied before the dialog gets
        // it.
        file[0] = 0;
        if (interface_open_dialog(file, &path, &type, types, 1))
            return -1;
    }
    _dictionary *d = nullptr;
    // A cancelled dialog or an unreadable file returns before parameter_map_dofromdictionary is
    // reached, so the map's present mappings are not replaced.
    if (dictionary_read(file, path, &d) != VEK_ERR_NONE || !d)
        return -1;
    long err = parameter_map_dofromdictionary(x, d);
    object_free(d);
    return err;
}

VEK_END_C
