/* SVG drawings for the scripted drawing object: the companion
 * "mgraphics_svg" (one drawing, loaded from SVG text or a file on the search
 * path, with an optional colour map) and the object's "svg_render". The
 * colour map remembers its pairs, so a drawing loaded later is recoloured by
 * the same map. */
#include "graphics/mgraphics_internal.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/files/locatefile.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/stringobj.h"
#include "kernel/symbol.h"

#include <cstring>
#include <utility>
#include <vector>

// Loads SVG drawings into companion objects, recolours them on request and renders them into a
// drawing object's context. Loading goes through setsvg, from both the constructor and the
// message, and replaces the drawing, the loaded flag and the remapper together. The colour map is
// made when the first pair arrives and outlasts the drawing it started with. Rendering uses a
// recoloured copy if there is a remapper, else the drawing itself. Given text or a file name
// instead of a companion, it builds one for that single message.
static vekclass *s_svg_class;

/* The colour map: the remapper over the current drawing and every pair given. */
struct svg_colour_map {
    // Bound to one drawing, so it is replaced with it and is null while none is held.
    t_jsvg_remap *remap = nullptr;
    // Kept apart from the remapper, which cannot outlive a change of drawing; attach replays them
    // in the order given.
    std::vector<std::pair<_jrgba, _jrgba>> pairs;
    ~svg_colour_map() { jsvg_remap_destroy(remap); }
    void attach(t_jsvg *svg)
    {
        jsvg_remap_destroy(remap);
        remap = svg ? jsvg_remap_create(svg) : nullptr;
        for (const auto &p : pairs)
            jsvg_remap_addcolor(remap, &p.first, &p.second);
    }
};

static svg_colour_map *colour_map(t_mgraphics_svg *x) { return (svg_colour_map *)x->remap; }

static const char *atom_text(const atom *a)
{
    // The text belongs to the string object or the symbol, so the caller must not free it.
    if (atomisstring(a))
        return string_getptr((_string *)atom_getobj(a));
    return atom_getsym(a)->name;
}

static t_jsvg *load_drawing(const char *text)
{
    // Text holding an svg tag or a closing tag is parsed as XML, anything else is looked up as a
    // file. "icons/a.svg" has neither and is taken as a name.
    if (std::strstr(text, "<svg") || std::strstr(text, "<SVG") || std::strstr(text, "</")) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text);
        if (!svg)
            object_error(nullptr, "could not create svg object from XML string");
        return svg;
    }
    char name[2048];
    // At most 2047 characters are kept. strncpy writes no end mark when the text fills the space,
    // hence the line after it.
    std::strncpy(name, text, sizeof name - 1);
    name[sizeof name - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    // Zero means found; path is then filled in and goes with the name to the loader.
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        object_error(nullptr, "could not locate svg file: %s", name);
        return nullptr;
    }
    t_jsvg *svg = jsvg_create_from_file(name, path);
    if (!svg)
        object_error(nullptr, "could not create svg object for file: %s", name);
    return svg;
}

/* Replaces the drawing by the one the first atom gives; true when one is held. */
static bool setsvg(t_mgraphics_svg *x, long ac, const atom *av)
{
    // Without an atom the current drawing is kept, though the answer is false.
    if (ac < 1)
        return false;
    const char *text = atom_text(av);
    // The old drawing goes before the new one is known to load, so a failed load leaves the
    // companion empty.
    jsvg_destroy(x->svg);
    x->svg = load_drawing(text ? text : "");
    x->loaded = x->svg ? 1 : 0;
    // Done after a failed load too: the remapper is dropped, and the pairs wait for the next
    // drawing.
    if (colour_map(x))
        colour_map(x)->attach(x->svg);
    return x->loaded;
}

static t_vek_err s_setsvg(t_mgraphics_svg *x, symbol *, long ac, atom *av, atom *rv)
{
    bool ok = setsvg(x, ac, av);
    atom_setlong(rv, ok ? 1 : 0);
    return ok ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

static void s_mapcolor(t_mgraphics_svg *x, symbol *, long ac, atom *av)
{
    // Four numbers for the old colour, then four for the new. A pair sent while no drawing is held
    // is not remembered.
    if (ac < 8 || !x->svg)
        return;
    _jrgba from = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    _jrgba to = {atom_getfloat(av + 4), atom_getfloat(av + 5), atom_getfloat(av + 6), atom_getfloat(av + 7)};
    svg_colour_map *map = colour_map(x);
    if (!map) {
        x->remap = map = new svg_colour_map;
        // Attaching comes before the pair is stored. The list is still empty, so the new pair
        // reaches the remapper once, through the call below.
        map->attach(x->svg);
    }
    map->pairs.push_back({from, to});
    jsvg_remap_addcolor(map->remap, &from, &to);
}

// Forgets the pairs as well as the remapper, so rendering goes back to the drawing's own colours.
// The free method uses it too.
static void s_mapreset(t_mgraphics_svg *x, symbol *, long, atom *)
{
    delete colour_map(x);
    x->remap = nullptr;
}

static t_vek_err size_get(t_mgraphics_svg *x, void *, long *ac, atom **av)
{
    char allocated = 0;
    if (atom_alloc_array(2, ac, av, &allocated) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // An empty companion answers a size of 0 0.
    double w = 0, h = 0;
    if (x->svg)
        jsvg_get_size(x->svg, &w, &h);
    atom_setfloat(*av, w);
    atom_setfloat(*av + 1, h);
    *ac = 2;
    return VEK_ERR_NONE;
}

static void *svg_new(symbol *, long ac, atom *av)
{
    mgraphics_initclass();
    t_mgraphics_svg *x = (t_mgraphics_svg *)object_alloc(s_svg_class);
    // A drawing that fails to load still gives an object, with loaded at 0, so a script can test
    // it and try setsvg again.
    if (x && ac > 0)
        setsvg(x, ac, av);
    return x;
}

static void svg_free(t_mgraphics_svg *x)
{
    // The remapper goes before the drawing it was made from.
    s_mapreset(x, nullptr, 0, nullptr);
    jsvg_destroy(x->svg);
}

/* ---- drawing ---- */

static void draw(t_mgraphics *x, t_jsvg *svg, long ac, const atom *av)
{
    // The first atom is the drawing, so a full rectangle takes five. "d 10 20 100 50" draws into x
    // 10, y 20, width 100, height 50; with fewer atoms the drawing is rendered without a
    // rectangle.
    if (ac < 5) {
        jsvg_render(svg, x->g);
        return;
    }
    _rect r = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    jgraphics_draw_jsvg(x->g, svg, &r, 0, ac > 5 ? atom_getfloat(av + 5) : 1.0);
}

static void m_svg_render(t_mgraphics *x, symbol *, long ac, atom *av)
{
    if (!x->g || ac < 1)
        return;
    object *o = atom_getobj(av);
    // The class name is checked before the cast that reads svg.
    if (o && object_valid(o) && object_classname(o) == VEK_SYM("mgraphics_svg") && ((t_mgraphics_svg *)o)->svg) {
        t_mgraphics_svg *s = (t_mgraphics_svg *)o;
        if (colour_map(s) && colour_map(s)->remap) {
            // Recolouring produces a copy, leaving the companion's drawing as loaded for later
            // pairs or a reset. The copy lives for this one message.
            t_jsvg *copy = nullptr;
            jsvg_remap_perform(colour_map(s)->remap, &copy);
            if (copy)
                draw(x, copy, ac, av);
            jsvg_destroy(copy);
        } else {
            draw(x, s->svg, ac, av);
        }
        return;
    }
    // The drawing is located and parsed anew on every such message; a companion kept by the script
    // avoids that.
    t_mgraphics_svg *temporary = (t_mgraphics_svg *)svg_new(nullptr, ac, av);
    if (temporary && temporary->svg)
        draw(x, temporary->svg, ac, av);
    object_free(temporary);
}

static void mark_atomex(vekclass *c, const char *name)
{
    // Finds a method that is already on the class, so it must run after the method is added. An
    // unknown name is passed over.
    object *m = class_getmethod_object(c, gensym(name));
    if (m)
        object_addattr_parse(m, "atomex", VEK_SYM("long"), 0, "1");
}

static const jgraphics_class_method kSvgMethods[] = {
    {"setsvg", (method)s_setsvg, ATOM_GIMMEBACK},
    {"mapcolor", (method)s_mapcolor, ATOM_GIMME},
    {"mapreset", (method)s_mapreset, ATOM_GIMME},
};

void mgraphics_svg_initclass(vekclass *drawing)
{
    class_addmethod(drawing, (method)m_svg_render, "svg_render", ATOM_GIMME, 0);
    mark_atomex(drawing, "svg_render");
    s_svg_class = class_new("mgraphics_svg", (method)svg_new, (method)svg_free, sizeof(t_mgraphics_svg), nullptr,
                            ATOM_GIMME, 0);
    class_addattr(s_svg_class, attr_offset_new("loaded", VEK_SYM("long"), 0, nullptr, nullptr,
                                               offsetof(t_mgraphics_svg, loaded)));
    // Size is worked out by size_get at each reading and has no setter or field, whereas loaded is
    // read from its field.
    class_addattr(s_svg_class, attr_offset_array_new("size", VEK_SYM("float64"), 2, 0x202, (method)size_get,
                                                     nullptr, -1, 0));
    jgraphics_class_addmethods(s_svg_class, kSvgMethods);
    mark_atomex(s_svg_class, "setsvg");
    class_register(VEK_SYM("nobox"), s_svg_class);
}
