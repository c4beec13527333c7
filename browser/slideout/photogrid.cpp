/* The box "photogrid": results of a controller shown as thumbnails, loaded
 * one result per pass of the main-thread queue so a long list never holds
 * the interface up. Tiles are kept by the viewers' tile cache under the
 * file's full path, so a reload with the same files reads no picture again
 * and same-named files of two folders keep their own pictures. Without a
 * controller the box takes dropped files and "additem". */
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/slideoutbox.h"

#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/registry.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"
#include "ui/drag/jdrag.h"

#include <cstddef>
#include <cstring>

namespace {

// Integers travel through object_method's untyped arguments at pointer width. Casting to
// t_atom_long first widens the value with its sign, so -1 arrives as -1 and not as a large
// positive number.
#define ASLONG(n) ((void *)(t_atom_long)(n))

// State of one box. A refresh asks the controller for its count, then load runs photogrid_loadone
// once per result until next reaches count. Clicks, hovering, drags and menus go the other way, to
// the controller by item index. The memory is sized by sizeof in class_new with no C++ constructor
// run, so members that need construction are held by pointer.
struct t_photogrid {
    _jbox box;
    // A weak pointer, itself on the heap: it reads null once the component is deleted elsewhere,
    // so the grid is always reached through grid_of and tested.
    juce::Component::SafePointer<PhotoGrid2Component> *grid;
    // The view last made visible, attached to so that its "free" notice clears this pointer.
    object *view;
    // Null when the box stands alone, or after the controller has been freed.
    object *controller;
    symbol *controllername;
    object *imagesupplier;
    double bgcolor[4];
    double imagebgcolor[4];
    // Results promised at the last refresh; next is the index of the one to load in the coming
    // pass, so a load is under way while next < count.
    long count;
    long next;
    qelem *load;
    symbol *kind;
    t_atom_long itemsize;
    char centeringmode, scalingmode, playpreview, readpending, multiselect;
};

vekclass *s_class = nullptr;

PhotoGrid2Component *grid_of(t_photogrid *x) { return x->grid ? x->grid->getComponent() : nullptr; }

// Null whenever there is no live grid; conversely, a non-null content means grid_of is non-null
// too.
PhotoGridContent *content_of(t_photogrid *x)
{
    PhotoGrid2Component *g = grid_of(x);
    return g ? static_cast<PhotoGridContent *>(&g->getContent()) : nullptr;
}

/* The tile of a file, from the cache or made now. */
void show_file(t_photogrid *x, PhotoGridContent *content, const char *name, short path)
{
    char full[VEK_PATH_MAX];
    // When no full path can be built, the bare name serves as the key.
    const juce::String key =
        path_topathname(path, name, full) == 0 ? juce::String::fromUTF8(full) : juce::String::fromUTF8(name);
    Photo2ComponentCache *cache = Photo2ComponentCache::getInstance();
    Photo2Component *tile = cache->find(key);
    // A component can have only one place in the grid. If two results name the same file, the
    // first takes the cached tile; the second finds it already shown and gets a new tile,
    // remembered under the same key.
    if (tile && !content->showsItem(tile)) {
        // A cached tile may still carry the playing state from its earlier showing.
        if (auto *t = dynamic_cast<PhotoGridTile *>(tile))
            t->clearPlaying();
        content->addExistingItem(tile);
    } else {
        tile = content->addItem(juce::String::fromUTF8(name), juce::String(path));
        cache->remember(key, tile);
    }
    // Lays the grid out again with the new tile. No null test is needed, as the caller's content
    // came from this same grid.
    grid_of(x)->resized();
}

// Reads a text entry stored either as a string or as a symbol, trying the string first. An empty
// symbol counts as absent, and null means neither form was found. The text is borrowed, so callers
// copy it and don't free it.
const char *record_text(_dictionary *d, const char *key)
{
    const char *s = nullptr;
    if (dictionary_getstring(d, gensym(key), &s) == VEK_ERR_NONE && s)
        return s;
    symbol *sym = nullptr;
    if (dictionary_getsym(d, gensym(key), &sym) == VEK_ERR_NONE && sym && *sym->name)
        return sym->name;
    return nullptr;
}

// One pass of the load. With a count of 3, passes one to three handle results 0, 1 and 2, and the
// fourth finds next == count, announces "results_refreshed" and doesn't queue itself again. An
// empty list announces on its first pass, and so does a pass that finds no grid or controller.
void photogrid_loadone(t_photogrid *x)
{
    PhotoGridContent *content = content_of(x);
    if (!content || !x->controller || x->next >= x->count) {
        object_notify(x, gensym("results_refreshed"), nullptr);
        return;
    }
    auto *record = (_dictionary *)object_method(x->controller, gensym("getnthresult"), ASLONG(x->next));
    if (record) {
        object *metadata = nullptr;
        dictionary_getdictionary(record, gensym("metadata"), &metadata);
        const char *filename = record_text(record, "filename");
        const char *folder = metadata ? record_text((_dictionary *)metadata, "path") : nullptr;
        if (filename && folder) {
            const juce::String joined = juce::String::fromUTF8(folder) + "/" + juce::String::fromUTF8(filename);
            char name[VEK_PATH_MAX];
            short path = 0;
            // The byte count leaves out the terminator, so the strict comparison keeps one byte
            // for it. For folder "/a" and file "x.png" the joined "/a/x.png" is split into a path
            // id and a name.
            if (joined.getNumBytesAsUTF8() < VEK_PATH_MAX && path_frompathname(joined.toRawUTF8(), &path, name) == 0)
                show_file(x, content, name, path);
        }
    }
    // Advances even when the record was missing or its file couldn't be resolved, so one bad
    // result is skipped and doesn't stall the load.
    ++x->next;
    qelem_set(x->load);
}

void *photogrid_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_photogrid *)slideoutbox_new(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // The defaults are set before slideoutbox_ready is given the dictionary.
    x->kind = gensym("");
    x->controllername = gensym("");
    x->itemsize = 80;
    x->centeringmode = 1;
    x->multiselect = 1;
    slideoutbox_ready(x, d, [x] {
        // The controller is whatever object is bound to the named symbol at this moment. Attaching
        // to it brings its "free" notice to photogrid_notify, which drops the pointer.
        if (x->controllername && x->controllername->thing) {
            x->controller = (object *)x->controllername->thing;
            object_attach_byptr_register(x, x->controller, gensym("nobox"));
        }
        x->load = qelem_new(x, (method)photogrid_loadone);
    });
    return x;
}

void photogrid_free(t_photogrid *x)
{
    // Both pointers are null if their object went first, since photogrid_notify clears them, so
    // only live objects are detached from.
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->controller)
        object_detach_byptr(x, x->controller);
    if (x->load)
        qelem_free(x->load);
    // Deletes the weak pointer only, not the component it refers to.
    delete x->grid;
    x->grid = nullptr;
    jbox_free(&x->box);
}

// Starts a load from the beginning. Called during a load, it clears the tiles and sets next back
// to 0, so the pending pass continues with the new list.
void photogrid_refresh(t_photogrid *x)
{
    PhotoGrid2Component *grid = grid_of(x);
    if (!grid || !x->controller)
        return;
    PhotoGridContent *content = content_of(x);
    content->clearItems();
    grid->setViewPosition(0, 0);
    t_atom_long n = 0;
    object_method(x->controller, gensym("results_count"), &n);
    x->count = (long)n;
    x->next = 0;
    qelem_set(x->load);
    // -1 is no item's index: the tiles are gone, so the controller is told that nothing is
    // selected.
    object_method(x->controller, gensym("results_itemselected"), ASLONG(-1));
}

void photogrid_additem(t_photogrid *x, symbol *s)
{
    PhotoGridContent *content = content_of(x);
    // A name of VEK_PATH_MAX bytes or more is refused, which leaves room for the terminator in the
    // strcpy below.
    if (!content || !s || std::strlen(s->name) >= VEK_PATH_MAX)
        return;
    char name[VEK_PATH_MAX];
    std::strcpy(name, s->name);
    short path = 0;
    t_fourcc type = 0;
    // The search gets the local copy, so the symbol's own text stays as it is. Nothing is added if
    // the file isn't found.
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        show_file(x, content, name, path);
}

long photogrid_acceptsdrag(t_photogrid *x, t_jdrag *, object *) { return x->controller ? 0 : 1; }

// Takes the first dragged item only, by the same route as "additem". The drop counts as handled
// even when that item has no text.
long photogrid_dragdrop(t_photogrid *x, t_jdrag *drag, object *)
{
    if (x->controller || !drag)
        return 0;
    const char *text = jdrag_getitemstring(drag, 0, 0, 0);
    if (text && *text)
        photogrid_additem(x, gensym(text));
    return 1;
}

// Only presses are passed on; releases are ignored. One click selects, two or more open the item
// as a double-click.
void photogrid_mouse(t_photogrid *x, long index, long clicks, long press)
{
    if (press)
        object_method(x->controller, gensym(clicks >= 2 ? "results_itemdblclick" : "results_itemselected"),
                      ASLONG(index));
}

void photogrid_mousetrack(t_photogrid *x, long index)
{
    object_method(x->controller, gensym("results_displayinfo"), ASLONG(index));
}

void photogrid_getdrag(t_photogrid *x, long index, object **o)
{
    object_method(x->controller, gensym("results_getdrag"), ASLONG(index), o);
}

void photogrid_gettext(t_photogrid *x, long index, char **title, char **subtitle, char *mustfree)
{
    object_method(x->controller, gensym("results_getitem"), ASLONG(index), ASLONG(0), title, nullptr, subtitle,
                  mustfree);
}

void photogrid_contextmenu(t_photogrid *x, long index, long item)
{
    object_method(x->controller, gensym("results_contextmenu"), ASLONG(index), ASLONG(item));
}

void photogrid_getcontextmenu(t_photogrid *x, long index, t_atom_long *count, symbol ***items)
{
    object_method(x->controller, gensym("results_getcontextmenu"), ASLONG(index), count, items);
}

// Repaints just the tile being previewed, and does nothing without a grid or a tile at that index.
void photogrid_refreshpreview(t_photogrid *x)
{
    PhotoGridContent *content = content_of(x);
    if (Photo2Component *tile = content ? content->getItem(content->getPreviewing()) : nullptr)
        tile->repaint();
}

void photogrid_dragstart(t_photogrid *x) { object_method(x->controller, gensym("enableclickscreen"), ASLONG(0)); }
void photogrid_dragend(t_photogrid *x) { object_method(x->controller, gensym("enableclickscreen"), ASLONG(1)); }

// A repeat call for the same view returns early, so the box is attached to it once. A different
// view replaces the old one, which is detached first.
void photogrid_vis(t_photogrid *x, object *view)
{
    if (!view || view == x->view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    object_attach_byptr_register(x, view, gensym("nobox"));
    x->view = view;
}

void photogrid_invis(t_photogrid *x, object *view)
{
    // A null view stands for the current one; a view other than the current one is ignored.
    if (!x->view || (view && view != x->view))
        return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void photogrid_newpatcherview(t_photogrid *x, object *view)
{
    if (!view)
        return;
    auto *grid = new PhotoGrid2Component(new PhotoGridContent((object *)x, view));
    grid->setVisible(true);
    // multiselect is read here, as the grid is made.
    grid->getContent().setMultipleSelectionAllowed(x->multiselect != 0);
    delete x->grid;
    // The component is handed to the view below and this box keeps only a weak pointer. Any
    // earlier weak pointer is replaced, and its component isn't deleted here.
    x->grid = new juce::Component::SafePointer<PhotoGrid2Component>(grid);
    object_method(view, gensym("setcontainedcomponent"), x, grid);
}

void photogrid_nothing(t_photogrid *, object *) {}

void *photogrid_notify(t_photogrid *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("free")) {
        if (sender && sender == x->controller) {
            // The pending pass is cancelled before the pointer is cleared, so a load cut short
            // this way sends no "results_refreshed".
            qelem_unset(x->load);
            x->controller = nullptr;
        }
        if (sender && sender == x->view)
            x->view = nullptr;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// Returns the selected indices as a list of longs. An empty selection gives a count of 0 and
// allocates nothing.
t_vek_err selected_get(t_photogrid *x, void *, long *ac, atom **av)
{
    PhotoGridContent *content = content_of(x);
    const juce::SparseSet<int> rows = content ? content->getSelection() : juce::SparseSet<int>();
    *ac = 0;
    if (rows.isEmpty())
        return VEK_ERR_NONE;
    char alloc = 0;
    if (atom_alloc_array(rows.size(), ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = rows.size();
    for (int i = 0; i < rows.size(); ++i)
        atom_setlong(*av + i, rows[i]);
    return VEK_ERR_NONE;
}

t_vek_err selected_set(t_photogrid *x, void *, long ac, atom *av)
{
    PhotoGridContent *content = content_of(x);
    if (!content)
        return VEK_ERR_NONE;
    juce::SparseSet<int> rows;
    for (long i = 0; i < ac; ++i) {
        const int n = (int)atom_getlong(av + i);
        // Ranges are half-open, so index 3 becomes {3, 4}. Negative numbers are dropped and
        // duplicates merge: 2 2 5 -1 selects items 2 and 5.
        if (n >= 0)
            rows.addRange({n, n + 1});
    }
    content->setSelectedItems(rows, true);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C
void photogrid2_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("photogrid", (method)photogrid_new, (method)photogrid_free, sizeof(t_photogrid), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("controllername", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_photogrid, controllername)));
    class_addattr(c, attr_offset_new("kind", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(t_photogrid, kind)));
    class_addattr(c, attr_offset_new("imagesupplier", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_photogrid, imagesupplier)));
    for (const auto &a : {std::make_pair("bgcolor", offsetof(t_photogrid, bgcolor)),
                          std::make_pair("imagebgcolor", offsetof(t_photogrid, imagebgcolor))}) {
        // Attributes are stored straight into the struct by offset, so the type name and the count
        // of 4 must match the double[4] field.
        class_addattr(c, attr_offset_array_new(a.first, gensym("float64"), 4, 0, nullptr, nullptr, -1, (long)a.second));
        class_attr_addattr_parse(c, a.first, "style", gensym("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.first, "paint", gensym("long"), 0, "1");
    }
    class_addattr(c, attr_offset_new("itemsize", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_photogrid, itemsize)));
    const std::pair<const char *, size_t> flags[] = {{"centeringmode", offsetof(t_photogrid, centeringmode)},
                                                     {"scalingmode", offsetof(t_photogrid, scalingmode)},
                                                     {"playpreview", offsetof(t_photogrid, playpreview)},
                                                     {"readpending", offsetof(t_photogrid, readpending)},
                                                     {"multiselect", offsetof(t_photogrid, multiselect)}};
    for (const auto &a : flags)
        class_addattr(c, attr_offset_new(a.first, gensym("char"), 0, nullptr, nullptr, (long)a.second));
    // Has no field behind it: both directions go through the grid's live selection.
    class_addattr(c, attribute_new("selected", gensym("long"), 0, (method)selected_get, (method)selected_set));

    class_addmethod(c, (method)photogrid_refresh, "refresh", 0L);
    class_addmethod(c, (method)photogrid_additem, "additem", ATOM_SYM, 0L);
    class_addmethod(c, (method)photogrid_acceptsdrag, "acceptsdrag", ATOM_CANT, 0L);
    class_addmethod(c, (method)photogrid_dragdrop, "dragdrop", ATOM_CANT, 0L);
    // These handlers take raw pointers and out-parameters, so they are registered with ATOM_CANT
    // and not with atom argument types.
    const std::pair<const char *, method> cant[] = {
        {"mouse", (method)photogrid_mouse},
        {"mousetrack", (method)photogrid_mousetrack},
        {"getdrag", (method)photogrid_getdrag},
        {"gettext", (method)photogrid_gettext},
        {"contextmenu", (method)photogrid_contextmenu},
        {"getcontextmenu", (method)photogrid_getcontextmenu},
        {"refreshpreview", (method)photogrid_refreshpreview},
        {"dragstart", (method)photogrid_dragstart},
        {"dragend", (method)photogrid_dragend},
        {"patcherview_vis", (method)photogrid_vis},
        {"patcherview_invis", (method)photogrid_invis},
        {"newpatcherview", (method)photogrid_newpatcherview},
        {"freepatcherview", (method)photogrid_nothing},
        {"notify", (method)photogrid_notify},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.second, m.first, ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    // Set last, once the class is complete; the test at the top then turns later calls into
    // no-ops.
    s_class = c;
}
VEK_END_C
