/* A test external: the box "draglistowner" shows a drag list of "count"
 * rows (3 by default), in photo mode when its "photo" entry is 1, and
 * answers the list as an owner: row i is painted red when even and green
 * when odd, photos blue; it paints every photo itself unless "source"
 * names an image file, the source of every photo; "reorder" 1 offers
 * the reorder handle; a row's menu is "one", "two", "three". It posts
 * "draglistowner MESSAGE INDEX" for presses, releases, double clicks and
 * photo presses, "draglistowner menu INDEX CHOSEN" for a menu choice, and
 * "draglistowner paint INDEX" the first time each row is painted. The
 * messages "showview", "refresh", "size" and "repaintitem" go to the drag
 * list; "count" sets the number of rows. The box answers messages sent
 * to the name "dlowner" ("; dlowner showview 1"). */
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"

#include <cstddef>

namespace {

struct draglistowner {
    _jbox box;
    object *list;
    long count;
    long photo;
    long reorder;
    long painted; /* a bit per row already said painted */
    _jrgba bgcolor;
    _jrgba elementcolor;
    symbol *source;
    char isbox;
};

vekclass *s_class;

void *owner_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (draglistowner *)object_alloc(s_class);
    /* made from an object box's text, the object only shows its class is an
     * interface class: the box made in its place comes with a dictionary */
    if (!x || !d)
        return x;
    if (jbox_new(&x->box, BOXFLAG_NOBORDER, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->isbox = 1;
    x->count = 3;
    x->bgcolor = {1, 1, 1, 1};
    x->elementcolor = {0, 0, 0, 1};
    attr_dictionary_process(x, d);
    x->list = (object *)object_new(gensym("nobox"), gensym("draglist"), x, x->photo);
    gensym("dlowner")->thing = (object *)x;
    jbox_ready(&x->box);
    return x;
}

void owner_free(draglistowner *x)
{
    if (x->list)
        object_free(x->list);
    x->list = nullptr; /* the views still say "freepatcherview" while the box goes */
    if (gensym("dlowner")->thing == (object *)x)
        gensym("dlowner")->thing = nullptr;
    if (x->isbox)
        jbox_free(&x->box);
}

void forward_view(draglistowner *x, object *view, const char *message)
{
    if (x->list)
        object_method(x->list, gensym(message), view);
}
void owner_newpatcherview(draglistowner *x, object *view) { forward_view(x, view, "newpatcherview"); }
void owner_freepatcherview(draglistowner *x, object *view) { forward_view(x, view, "freepatcherview"); }

long owner_getnumitems(draglistowner *x) { return x->count; }
long owner_display_reorder(draglistowner *x) { return x->reorder; }
long owner_photomanagecontent(draglistowner *x) { return x->source && *x->source->name ? 0 : 1; }
symbol *owner_getitem_source(draglistowner *x, long) { return x->source; }

void fill(object *view, double r, double g, double b, double width, double height)
{
    t_jgraphics *jg = patcherview_get_jgraphics(view);
    if (!jg)
        return;
    jgraphics_set_source_rgba(jg, r, g, b, 1);
    jgraphics_rectangle(jg, 0, 2, width, height - 4);
    jgraphics_fill(jg);
}

void owner_paintitem(draglistowner *x, object *view, long index, long, double width, double height)
{
    if (index >= 0 && index < 63 && !(x->painted & (1L << index))) {
        x->painted |= 1L << index;
        object_post((object *)x, "draglistowner paint %ld", index);
    }
    fill(view, index % 2 ? 0 : 1, index % 2 ? 0.6 : 0, 0, width, height);
}

void owner_paintphoto(draglistowner *, object *view, long, long, double width, double height)
{
    fill(view, 0, 0, 1, width, height);
}

void owner_getcontextualmenu(draglistowner *, long, long *count, symbol ***names)
{
    *names = (symbol **)sysmem_newptr(3 * sizeof(symbol *));
    if (!*names)
        return;
    (*names)[0] = gensym("one");
    (*names)[1] = gensym("two");
    (*names)[2] = gensym("three");
    *count = 3;
}

void owner_contextualmenuresult(draglistowner *x, long index, long chosen)
{
    object_post((object *)x, "draglistowner menu %ld %ld", index, chosen);
}

#define SAY(name)                                                                                                      \
    void owner_##name(draglistowner *x, long index, double *, double *, long *)                                       \
    {                                                                                                                  \
        object_post((object *)x, "draglistowner " #name " %ld", index);                                               \
    }
SAY(itemmousedown)
SAY(itemmouseup)
SAY(itemdoubleclicked)
SAY(photomousedown)

void to_list(draglistowner *x, symbol *s, long argc, atom *argv)
{
    if (x->list)
        typedmess(x->list, s, argc, argv);
}
void owner_showview(draglistowner *x, long flag)
{
    atom a;
    atom_setlong(&a, flag);
    to_list(x, gensym("showview"), 1, &a);
}
void owner_repaintitem(draglistowner *x, long index)
{
    atom a;
    atom_setlong(&a, index);
    to_list(x, gensym("repaintitem"), 1, &a);
}
void owner_size(draglistowner *x, double size)
{
    atom a;
    atom_setfloat(&a, size);
    to_list(x, gensym("size"), 1, &a);
}
void owner_refresh(draglistowner *x) { to_list(x, gensym("refresh"), 0, nullptr); }
void owner_count(draglistowner *x, long count) { x->count = count < 0 ? 0 : count; }

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    if (s_class)
        return;
    vekclass *c = class_new("draglistowner", (method)owner_new, (method)owner_free, sizeof(draglistowner), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 200. 120.");
    const std::pair<const char *, size_t> longs[] = {{"count", offsetof(draglistowner, count)},
                                                     {"photo", offsetof(draglistowner, photo)},
                                                     {"reorder", offsetof(draglistowner, reorder)}};
    for (const auto &a : longs)
        class_addattr(c, attr_offset_new(a.first, gensym("long"), 0, nullptr, nullptr, (long)a.second));
    class_addattr(c, attr_offset_new("source", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(draglistowner, source)));
    const std::pair<const char *, size_t> colours[] = {{"bgcolor", offsetof(draglistowner, bgcolor)},
                                                       {"elementcolor", offsetof(draglistowner, elementcolor)}};
    for (const auto &a : colours) {
        class_addattr(c, attr_offset_array_new(a.first, gensym("float64"), 4, 0, nullptr, nullptr, -1, (long)a.second));
        class_attr_addattr_parse(c, a.first, "style", gensym("symbol"), 0, "rgba");
    }
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)owner_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)owner_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    const std::pair<const char *, method> answers[] = {
        {"getnumitems", (method)owner_getnumitems},
        {"display_reorder", (method)owner_display_reorder},
        {"photomanagecontent", (method)owner_photomanagecontent},
        {"getitem_source", (method)owner_getitem_source},
        {"paintitem", (method)owner_paintitem},
        {"paintphoto", (method)owner_paintphoto},
        {"getcontextualmenu", (method)owner_getcontextualmenu},
        {"contextualmenuresult", (method)owner_contextualmenuresult},
        {"itemmousedown", (method)owner_itemmousedown},
        {"itemmouseup", (method)owner_itemmouseup},
        {"itemdoubleclicked", (method)owner_itemdoubleclicked},
        {"photomousedown", (method)owner_photomousedown}};
    for (const auto &a : answers)
        class_addmethod(c, a.second, a.first, ATOM_CANT, 0L);
    class_addmethod(c, (method)owner_showview, "showview", ATOM_LONG, 0L);
    class_addmethod(c, (method)owner_repaintitem, "repaintitem", ATOM_LONG, 0L);
    class_addmethod(c, (method)owner_size, "size", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)owner_refresh, "refresh", 0L);
    class_addmethod(c, (method)owner_count, "count", ATOM_LONG, 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
