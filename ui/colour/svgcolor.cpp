/* The SVG button box (see the header). */
#include "ui/colour/svgcolor.h"
#include "ui/colour/boxdrag.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/svg.h"
#include "kernel/data/dictobj.h"
#include "patcher/jbox.h"

#include <cstddef>
#include <map>
#include <set>

namespace {

// Shows an SVG drawing as a button, with colours swapped by tables that pair source i with target
// i. The box holds the tables and settings, and each view gets its own SvgButtonComponent, which
// draws and takes the mouse. Messages and attributes change the box, then reach the components
// through each_component. On each paint a component reads the box's tables afresh, recolours a
// copy of the cached drawing and draws that. Mouse events go back out as notifications from the
// box. Components can share one cached drawing, so a reload has to visit every live one through
// s_live.
struct t_remaptable {
    _jrgba sources[SVGCOLOR_ENTRIES];
    _jrgba targets[SVGCOLOR_ENTRIES];
    long count;
};

struct t_svgcolor {
    _jbox box;
    // A pointer, since object_alloc is a C-style allocator that runs no C++ constructor:
    // svgcolor_new builds the map and svgcolor_free deletes it. The safe pointers turn null when a
    // component is deleted elsewhere, which is why each_component tests them.
    std::map<object *, juce::Component::SafePointer<SvgButtonComponent>> *components;
    symbol *filename;
    symbol *dataname;
    symbol *dragrole;
    long dataindex;
    long value;
    char togglemode;
    char draggable;
    char freesize;
    char pulsating;
    char visible;
    char drawcontentarea;
    t_remaptable tables[SVGCOLOR_TABLES];
    _dictionary *dictionary;
    long bordersize;
    _jrgba remapcolour;
};

vekclass *s_class;
/* Every live component: a reload frees the cached drawing they may share. */
std::set<SvgButtonComponent *> *s_live;


const char *const kTableNames[SVGCOLOR_TABLES] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on",
                                                  "remap_off"};

// f must not add or remove map entries, as that could break the loop over them.
template <typename F> void each_component(t_svgcolor *x, F f)
{
    if (!x->components)
        return;
    for (auto &entry : *x->components)
        if (SvgButtonComponent *c = entry.second.getComponent())
            f(c);
}

bool same(const _jrgba &a, const _jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

void remap(t_svgcolor *x, int table, const _jrgba &from, const _jrgba &to)
{
    t_remaptable &t = x->tables[table];
    long i = 0;
    while (i < t.count && !same(t.sources[i], from))
        i++;
    // A source already in the table gets a new target in place; a new one is appended. With 2
    // entries, a match at index 1 is overwritten, and no match leaves i at 2 and makes the count
    // 3. A full table drops new sources silently but still updates old ones.
    if (i == t.count) {
        if (t.count >= SVGCOLOR_ENTRIES)
            return;
        t.count++;
    }
    t.sources[i] = from;
    t.targets[i] = to;
    each_component(x, [](SvgButtonComponent *c) { c->repaint(); });
}

template <int T> void remap_message(t_svgcolor *x, symbol *s, long argc, atom *argv)
{
    long numbers = 0;
    for (long i = 0; i < argc && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT); i++)
        numbers++;
    // Only the leading run of numbers counts, and those after the eighth are ignored. 1 0 0 1 0 0
    // 1 1 maps source {1, 0, 0, 1} to target {0, 0, 1, 1}.
    if (numbers < 8) {
        object_error(x, "%s requires 8 arguments", s ? s->name : kTableNames[T]);
        return;
    }
    double v[8];
    for (int i = 0; i < 8; i++)
        v[i] = atom_getfloat(argv + i);
    remap(x, T, {v[0], v[1], v[2], v[3]}, {v[4], v[5], v[6], v[7]});
}

void *svgcolor_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_svgcolor *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Built before jbox_new and the attributes: the failure path runs into svgcolor_free, and
    // attribute setters walk this map.
    x->components = new std::map<object *, juce::Component::SafePointer<SvgButtonComponent>>;
    x->filename = x->dataname = VEK_SYM("");
    x->dragrole = VEK_SYM("object");
    x->dataindex = x->value = 0;
    x->togglemode = x->freesize = x->pulsating = x->drawcontentarea = 0;
    x->draggable = x->visible = 1;
    for (auto &t : x->tables)
        t.count = 0;
    x->dictionary = nullptr;
    x->bordersize = 0;
    x->remapcolour = {0, 0, 0, 0};
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void svgcolor_free(t_svgcolor *x)
{
    jbox_free(&x->box);
    // Deletes the map and its safe pointers, not the components. The null that follows makes
    // each_component and the view methods return early.
    delete x->components;
    x->components = nullptr;
    if (x->dictionary)
        dictobj_release(x->dictionary);
    x->dictionary = nullptr;
}

void svgcolor_newpatcherview(t_svgcolor *x, object *view)
{
    if (!view || !x->components)
        return;
    auto *c = new SvgButtonComponent((object *)x, view, x->filename);
    c->setVisible(x->visible != 0);
    // The component is handed to the view; the map keeps just a safe pointer and no code here
    // deletes it. Settings made before this view existed are stored in the box, so the calls below
    // pass them on.
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    (*x->components)[view] = c;
    c->setToggle(x->togglemode != 0);
    c->setValue((int)x->value);
    c->setKeepProportions(x->freesize == 0);
    c->setDrawContentArea(x->drawcontentarea != 0);
    c->repaint();
}

void svgcolor_freepatcherview(t_svgcolor *x, object *view)
{
    if (x->components)
        x->components->erase(view);
}

void svgcolor_nothing(t_svgcolor *, object *) {}

// No name or an empty one clears every table, a table's name clears that one, and an unknown name
// clears none. Only the count is reset; the old colours stay in the arrays, unread.
void svgcolor_clear(t_svgcolor *x, symbol *which)
{
    const char *name = which ? which->name : "";
    for (int t = 0; t < SVGCOLOR_TABLES; t++)
        if (!*name || !strcmp(name, kTableNames[t]))
            x->tables[t].count = 0;
    each_component(x, [](SvgButtonComponent *c) { c->repaint(); });
}

// Hands out pointers into the box's own tables, not copies, so they are good only while the box
// lives. A bad table number leaves the outputs untouched.
void svgcolor_getremap_method(t_svgcolor *x, long table, long *count, _jrgba **sources, _jrgba **targets)
{
    if (table < 0 || table >= SVGCOLOR_TABLES)
        return;
    if (count)
        *count = x->tables[table].count;
    if (sources)
        *sources = x->tables[table].sources;
    if (targets)
        *targets = x->tables[table].targets;
}

void svgcolor_int(t_svgcolor *x, long n)
{
    x->value = n;
    each_component(x, [n](SvgButtonComponent *c) { c->setValue((int)n); });
    jbox_redraw(&x->box);
}

void svgcolor_getname(t_svgcolor *x, symbol **out)
{
    if (out)
        *out = x->dataname;
}

void svgcolor_dictionary(t_svgcolor *x, symbol *name)
{
    _dictionary *d = name && *name->name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        object_error(x, "no dictionary named %s", name ? name->name : "");
        return;
    }
    // The new dictionary is already retained here, so naming the current one again can't drop its
    // last reference. A failed lookup has returned earlier and keeps the old one.
    if (x->dictionary)
        dictobj_release(x->dictionary);
    x->dictionary = d;
    x->dataname = name;
    x->dragrole = VEK_SYM("patcherdictionary");
}

void svgcolor_pulsate(t_svgcolor *x, long n)
{
    const char on = n != 0;
    if (on == x->pulsating)
        return;
    x->pulsating = on;
    each_component(x, [on](SvgButtonComponent *c) { on ? c->startPulse() : c->stopPulse(); });
}

void svgcolor_reload(t_svgcolor *x)
{
    each_component(x, [](SvgButtonComponent *c) { c->reload(); });
}

t_vek_err set_filename(t_svgcolor *x, void *, long ac, atom *av)
{
    x->filename = ac > 0 && av && atom_getsym(av) ? atom_getsym(av) : VEK_SYM("");
    symbol *name = x->filename;
    each_component(x, [name](SvgButtonComponent *c) { c->setFilename(name); });
    return VEK_ERR_NONE;
}

t_vek_err set_togglemode(t_svgcolor *x, void *, long ac, atom *av)
{
    x->togglemode = ac > 0 && av && atom_getlong(av) != 0;
    const bool t = x->togglemode != 0;
    each_component(x, [t](SvgButtonComponent *c) { c->setToggle(t); });
    return VEK_ERR_NONE;
}

t_vek_err set_visible(t_svgcolor *x, void *, long ac, atom *av)
{
    x->visible = ac > 0 && av && atom_getlong(av) != 0;
    const bool v = x->visible != 0;
    each_component(x, [v](SvgButtonComponent *c) { c->setVisible(v); });
    return VEK_ERR_NONE;
}

t_vek_err set_drawcontentarea(t_svgcolor *x, void *, long ac, atom *av)
{
    x->drawcontentarea = ac > 0 && av && atom_getlong(av) != 0;
    const bool d = x->drawcontentarea != 0;
    each_component(x, [d](SvgButtonComponent *c) {
        c->setDrawContentArea(d);
        c->repaint();
    });
    return VEK_ERR_NONE;
}

/* The state attributes map the table's first source (0 0 0 0 when empty) to the colour. */
template <int T> t_vek_err set_remapattr(t_svgcolor *x, void *, long ac, atom *av)
{
    if (ac != 4 || !av)
        return VEK_ERR_NONE;
    const t_remaptable &t = x->tables[T];
    const _jrgba from = t.count ? t.sources[0] : _jrgba{0, 0, 0, 0};
    // from is the first source, or becomes it in an empty table, so setting the attribute again
    // replaces that entry's target and the table doesn't grow.
    remap(x, T, from, {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)});
    return VEK_ERR_NONE;
}

t_svgcolor *box_of(const SvgButtonComponent *c) { return (t_svgcolor *)c->getBox(); }

} // namespace

/* ---- the component ---- */

SvgButtonComponent::SvgButtonComponent(object *b, object *v, symbol *name) : box(b), view(v), filename(name)
{
    setMouseClickGrabsKeyboardFocus(false);
    if (!s_live)
        s_live = new std::set<SvgButtonComponent *>;
    s_live->insert(this);
    // The drawing belongs to the cache and may be shared, so the destructor doesn't free it.
    if (name && *name->name)
        jsvg_load_cached(name, &drawable);
}

SvgButtonComponent::~SvgButtonComponent()
{
    stopTimer();
    if (s_live) {
        s_live->erase(this);
        if (s_live->empty()) {
            delete s_live;
            s_live = nullptr;
        }
    }
}

void SvgButtonComponent::setValue(int v)
{
    if (v == value)
        return;
    value = v;
    repaint();
}

void SvgButtonComponent::startPulse()
{
    opacity = 1.0f;
    pulseStep = 0.05f;
    // At 0.05 per 50 ms tick, opacity falls from 1 to 0.5 in about half a second; timerCallback
    // then turns the step round, so a full pulse takes about a second.
    startTimer(50);
}

void SvgButtonComponent::stopPulse()
{
    opacity = 1.0f;
    pulseStep = 0.05f;
    stopTimer();
    repaint();
}

void SvgButtonComponent::timerCallback()
{
    opacity -= pulseStep;
    if (opacity <= 0.5f || opacity >= 1.0f)
        pulseStep = -pulseStep;
    repaint();
}

void SvgButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    object_notify(box, VEK_SYM("mouseenter"), nullptr);
    repaint();
}

void SvgButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    object_notify(box, VEK_SYM("mouseleave"), nullptr);
}

void SvgButtonComponent::mouseDown(const juce::MouseEvent &)
{
    repaint();
    object_notify(box, VEK_SYM("mousedown"), nullptr);
}

void SvgButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The offset puts the box's top left relative to the pointer: a drag at (12, 8) gives (-12,
    // -8).
    if (e.mouseWasDraggedSinceMouseDown())
        boxdrag_start(this, e, [this] { return getDragSourceDescription(); }, getWidth(), getHeight(), {-e.x, -e.y});
}

void SvgButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    if (toggle)
        value = value ? 0 : 1;
    repaint();
    // A press that became a drag sends no "mouseup", so a listener can take it as a click.
    if (!e.mouseWasDraggedSinceMouseDown())
        object_notify(box, VEK_SYM("mouseup"), nullptr);
}

juce::String SvgButtonComponent::getDragSourceDescription()
{
    t_svgcolor *x = box_of(this);
    return x && x->draggable ? boxdrag_description(box) : juce::String();
}

// Pressed comes before hovered, and hovered before on, but an empty table is passed over: a
// pressed button with value 1 and entries only in the on table uses that one. The off table is the
// last resort and may be empty, which adds no colours.
int SvgButtonComponent::chooseStateTable() const
{
    const t_svgcolor *x = box_of(this);
    const bool down = isMouseButtonDown(), over = isMouseOver();
    if (down && x->tables[SVGCOLOR_MOUSEDOWN].count)
        return SVGCOLOR_MOUSEDOWN;
    if (over && x->tables[SVGCOLOR_MOUSEOVER].count)
        return SVGCOLOR_MOUSEOVER;
    if (value != 0 && x->tables[SVGCOLOR_ON].count)
        return SVGCOLOR_ON;
    return SVGCOLOR_OFF;
}

juce::Rectangle<float> SvgButtonComponent::destination() const
{
    const t_svgcolor *x = box_of(this);
    const float b = x ? (float)x->bordersize : 0.0f;
    float w = (float)getWidth() - 2 * b, h = (float)getHeight() - 2 * b;
    // The square keeps to the top left and isn't centred: 40 by 30 with a border of 2 leaves 36 by
    // 26, then 26 by 26 at (2, 2).
    if (keepProportions)
        w = h = std::min(w, h);
    return {b, b, w, h};
}

void SvgButtonComponent::paint(juce::Graphics &g)
{
    t_svgcolor *x = box_of(this);
    if (!drawable || !x)
        return;
    t_jsvg_remap *remapper = jsvg_remap_create(drawable);
    auto add = [remapper](const t_remaptable &t) {
        for (long i = 0; i < t.count; i++)
            jsvg_remap_addcolor(remapper, &t.sources[i], &t.targets[i]);
    };
    add(x->tables[SVGCOLOR_GLOBAL]);
    add(x->tables[chooseStateTable()]);
    t_jsvg *copy = nullptr;
    // Recolours into a copy, because the cached drawing may be shared with other components. The
    // copy is this method's to destroy once drawn.
    jsvg_remap_perform(remapper, &copy);
    jsvg_remap_destroy(remapper);
    if (!copy)
        return;
    const juce::Rectangle<float> d = destination();
    _rect r = {d.getX(), d.getY(), d.getWidth(), d.getHeight()};
    g.saveState();
    t_jgraphics *jg = jgraphics_create_internal(&g, {}, getWidth(), getHeight());
    jgraphics_draw_jsvg(jg, copy, &r, drawContentArea ? 2 : 0, opacity);
    jgraphics_destroy(jg);
    g.restoreState();
    jsvg_destroy(copy);
}

juce::String SvgButtonComponent::getTooltip()
{
    for (juce::Component *p = getParentComponent(); p; p = p->getParentComponent())
        if (auto *client = dynamic_cast<juce::TooltipClient *>(p))
            return client->getTooltip();
    return {};
}

void SvgButtonComponent::setFilename(symbol *name)
{
    filename = name;
    t_jsvg *loaded = nullptr;
    if (name && *name->name)
        jsvg_load_cached(name, &loaded);
    // An empty name or a failed load keeps the old drawing on show, though filename has changed.
    if (loaded)
        drawable = loaded;
    repaint();
}

void SvgButtonComponent::reload()
{
    if (!drawable)
        return;
    t_jsvg *freed = nullptr;
    if (filename && *filename->name) {
        // Fetches the cached pointer before the cache lets go of it, so the loop below can find
        // the other components that hold the same drawing. s_live can't be null there, since this
        // component is in it.
        jsvg_load_cached(filename, &freed);
        jsvg_uncache_drawable(filename);
    }
    for (SvgButtonComponent *c : *s_live)   /* none keeps the freed drawing */
        if (c != this && freed && c->drawable == freed) {
            // Cleared first so that a failed load leaves null, which paint skips, and not the
            // freed drawing.
            c->drawable = nullptr;
            jsvg_load_cached(c->filename, &c->drawable);
            c->repaint();
        }
    drawable = nullptr;
    if (filename && *filename->name)
        jsvg_load_cached(filename, &drawable);
    repaint();
}

SvgButtonComponent *svgcolor_component(object *box, object *view)
{
    if (!box || object_classname(box) != VEK_SYM("svgcolor"))
        return nullptr;
    auto *x = (t_svgcolor *)box;
    auto it = x->components->find(view);
    return it == x->components->end() ? nullptr : it->second.getComponent();
}

// Copies the entries out, so each array needs room for up to SVGCOLOR_ENTRIES colours. With both
// null it just gives the count.
long svgcolor_getremap(object *box, long table, _jrgba *sources, _jrgba *targets)
{
    if (!box || object_classname(box) != VEK_SYM("svgcolor") || table < 0 || table >= SVGCOLOR_TABLES)
        return 0;
    const t_remaptable &t = ((t_svgcolor *)box)->tables[table];
    for (long i = 0; i < t.count; i++) {
        if (sources)
            sources[i] = t.sources[i];
        if (targets)
            targets[i] = t.targets[i];
    }
    return t.count;
}

VEK_BEGIN_C

void svgcolor_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("svgcolor", (method)svgcolor_new, (method)svgcolor_free, sizeof(t_svgcolor), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    auto attr = [c](const char *name, const char *type, size_t offset, method setter) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, setter, (long)offset));
    };
    attr("filename", "symbol", offsetof(t_svgcolor, filename), (method)set_filename);
    attr("dataname", "symbol", offsetof(t_svgcolor, dataname), nullptr);
    attr("dataindex", "long", offsetof(t_svgcolor, dataindex), nullptr);
    attr("togglemode", "char", offsetof(t_svgcolor, togglemode), (method)set_togglemode);
    attr("dragrole", "symbol", offsetof(t_svgcolor, dragrole), nullptr);
    attr("draggable", "char", offsetof(t_svgcolor, draggable), nullptr);
    attr("freesize", "char", offsetof(t_svgcolor, freesize), nullptr);
    attr("visible", "char", offsetof(t_svgcolor, visible), (method)set_visible);
    attr("bordersize", "long", offsetof(t_svgcolor, bordersize), nullptr);
    attr("drawcontentarea", "char", offsetof(t_svgcolor, drawcontentarea), (method)set_drawcontentarea);
    for (const char *saved : {"filename", "dataname", "dataindex", "togglemode", "draggable"})
        class_attr_addattr_parse(c, saved, "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "filename", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "draggable", "style", VEK_SYM("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "draggable", "label", VEK_SYM("symbol"), 0, "Draggable");
    const std::pair<const char *, method> remaps[] = {{"off_remap", (method)set_remapattr<SVGCOLOR_OFF>},
                                                      {"mouseover_remap", (method)set_remapattr<SVGCOLOR_MOUSEOVER>},
                                                      {"mousedown_remap", (method)set_remapattr<SVGCOLOR_MOUSEDOWN>},
                                                      {"on_remap", (method)set_remapattr<SVGCOLOR_ON>}};
    for (const auto &r : remaps) {
        // The four attributes share one offset because their setters don't store there;
        // set_remapattr writes the colour into its own table.
        class_addattr(c, attr_offset_array_new(r.first, VEK_SYM("float64"), 4, 0, nullptr, r.second, -1,
                                               (long)offsetof(t_svgcolor, remapcolour)));
        class_attr_addattr_parse(c, r.first, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, r.first, "paint", VEK_SYM("long"), 0, "1");
    }
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)svgcolor_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)svgcolor_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    for (const char *nothing : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)svgcolor_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)remap_message<SVGCOLOR_GLOBAL>, "remap_global", ATOM_GIMME, 0L);
    class_addmethod(c, (method)remap_message<SVGCOLOR_MOUSEOVER>, "remap_mouseover", ATOM_GIMME, 0L);
    class_addmethod(c, (method)remap_message<SVGCOLOR_MOUSEDOWN>, "remap_mousedown", ATOM_GIMME, 0L);
    class_addmethod(c, (method)remap_message<SVGCOLOR_ON>, "remap_on", ATOM_GIMME, 0L);
    class_addmethod(c, (method)remap_message<SVGCOLOR_OFF>, "remap_off", ATOM_GIMME, 0L);
    // The name is optional, and a bare "clear" empties all the tables.
    class_addmethod(c, (method)svgcolor_clear, "clear", ATOM_DEFSYM, 0L);
    class_addmethod(c, (method)svgcolor_getremap_method, "getremap", ATOM_CANT, 0L);
    class_addmethod(c, (method)svgcolor_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)svgcolor_getname, "getname", ATOM_CANT, 0L);
    class_addmethod(c, (method)svgcolor_dictionary, "dictionary", ATOM_SYM, 0L);
    class_addmethod(c, (method)svgcolor_pulsate, "pulsate", ATOM_LONG, 0L);
    class_addmethod(c, (method)svgcolor_reload, "reload", 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
