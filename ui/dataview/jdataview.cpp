/* The data view object: its class, creation and freeing, the components of
 * its patcher views, the three ways a notification travels (at once,
 * coalesced through the redraw element, deferred to the main thread) and
 * the presentation settings.
 *
 * Components are held weakly and also told when the data view goes, so a
 * component that outlives it (its box component keeps it until the view
 * goes) never reaches a freed data view. */
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"

#include "graphics/colorattr.h"
#include "kernel/noboxclass.h"
#include "kernel/time/clock.h"
#include "kernel/time/defer.h"
#include "patcher/jbox.h"
#include "patcher/accessors.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"

#include <cstddef>
#include <cstring>

namespace {

// Holds the settings, columns and sections of one data view and tells the components showing it
// what has changed. Some setters store a field and call jdataview_notify, which passes the message
// to each living component; others just store, and the value counts when it is next read. A new
// patcher view gets a new component, which is first brought up to date by replaying the setting
// messages and only then joins the list. Redraw requests do not notify directly: they go through
// the queue element or defer and reach jdataview_notify later. Between the nonotify calls messages
// are dropped, and one "init" follows.
vekclass *s_class = nullptr;

/* A theme colour, or the light default of a theme that lacks it: rows
 * white and a pale stripe, the selection pale blue, so black text reads. */
void theme_colour(const char *name, _jrgba *c)
{
    static const struct {
        const char *name;
        _jrgba colour;
    } defaults[] = {
        {"inspector_background", {1, 1, 1, 1}},
        {"refbar_stripe2", {0.94, 0.94, 0.94, 1}},
        {"inspector_selectedrow", {0.72, 0.82, 0.95, 1}},
    };
    *c = {1, 1, 1, 1};
    for (const auto &d : defaults)
        if (!std::strcmp(d.name, name))
            *c = d.colour;
    // Comes last, so that a colour found in the theme replaces the default already stored in c.
    jcolor_getcolor(gensym(name), c, nullptr);
}

// Many redraw requests end in one call here, because setting a queue element that is already
// waiting adds no second run.
void redraw_task(t_jdataview *x) { jdataview_notify(x, VEK_SYM("cellschanged"), nullptr); }

void show_hidden_columns(t_jdataview *x) { jdataview_notify(x, VEK_SYM("showallcolumns"), nullptr); }

t_atom_long getheight_method(t_jdataview *x) { return jdataview_getheight(x); }

void *jdataview_new_instance()
{
    auto *x = (t_jdataview *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The containers are held by pointer and made with new, since object_alloc runs no
    // constructors. jdataview_free must delete each of them.
    x->components = new dataview_components;
    x->bynames = new std::unordered_map<symbol *, t_jcolumn *>;
    x->byids = new std::unordered_map<long, t_jcolumn *>;
    x->columns = new std::vector<t_jcolumn *>;
    x->sections = new std::vector<t_jdv_section *>;
    x->rowheight = 18;
    theme_colour("inspector_background", &x->rowcolor1);
    theme_colour("refbar_stripe2", &x->rowcolor2);
    theme_colour("inspector_selectedrow", &x->selectcolor);
    x->fontname = systemfontsym();
    x->fontsize = 14;
    x->redraw = qelem_new(x, (method)redraw_task);
    x->columnheaderheight = 22;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->hscroll = x->vscroll = 1;
    x->usesystemfont = 1;
    x->drawheadertopline = 1;
    // A new data view already has one section, so jdataview_redrawcolumn has a first section to
    // name.
    x->sections->push_back(jdv_section_new(VEK_SYM("default"), nullptr, nullptr, 1, 0));
    return x;
}

void jdataview_free(t_jdataview *x)
{
    // Emptied before the components are told, so a lookup by name during the teardown does not
    // find a column about to be freed.
    x->bynames->clear();
    // "wantfree" is sent when cellchanging is set and messages are not muted. It is delivered here
    // rather than through jdataview_notify, so that each component gets it directly before its own
    // dataViewGone.
    bool tellfree = x->cellchanging && !x->quiet;
    for (auto &c : *x->components) {
        if (!c)
            continue;
        if (tellfree) {
            t_jdataview *self = x;
            c->handleNotification(self, VEK_SYM("wantfree"), nullptr);
        }
        c->dataViewGone();
    }
    delete x->components;
    jdataview_freenavcache(x);
    // Both maps are empty before the columns are freed but are deleted only at the end, so they
    // still exist while the columns and sections go.
    x->byids->clear();
    for (t_jcolumn *c : *x->columns)
        object_free(c);
    delete x->columns;
    // A redraw still waiting must not run with a freed data view as its argument.
    qelem_free(x->redraw);
    for (t_jdv_section *s : *x->sections)
        jdv_section_free(s);
    delete x->sections;
    delete x->bynames;
    delete x->byids;
}

vekclass *make_class()
{
    static const kernel_cant_method methods[] = {
        {(method)show_hidden_columns, "showhidden"},
        {(method)jdataview_notifycomponents, "notifycomponents"},
        {(method)getheight_method, "getheight"},
    };
    vekclass *c = kernel_class_make("jdataview", (method)jdataview_new_instance, (method)jdataview_free,
                                    (long)sizeof(t_jdataview), methods);
    static const std::pair<const char *, size_t> colours[] = {
        {"rowcolor1", offsetof(t_jdataview, rowcolor1)},         {"rowcolor2", offsetof(t_jdataview, rowcolor2)},
        {"selectcolor", offsetof(t_jdataview, selectcolor)},     {"bordercolor", offsetof(t_jdataview, bordercolor)},
        {"headerbgcolor", offsetof(t_jdataview, headerbgcolor)}, {"headertextcolor", offsetof(t_jdataview, headertextcolor)},
        {"headerlinecolor", offsetof(t_jdataview, headerlinecolor)},
    };
    // Each colour is exposed as four float64 values at its offset, so these fields must remain
    // four doubles in a row. A colour added to the struct needs an entry in the table to become an
    // attribute.
    for (const auto &a : colours) {
        class_addattr(c, attr_offset_array_new(a.first, VEK_SYM("float64"), 4, 0, nullptr,
                                               (method)jgraphics_attr_setrgba, -1, (long)a.second));
        class_attr_addattr_parse(c, a.first, "paint", VEK_SYM("long"), 0, "1");
    }
    return c;
}

/* The delivery of a deferred row or column redraw: {column id, row, section}. */
void deferred_redraw(t_jdataview *x, symbol *msg, long argc, atom *argv)
{
    if (argc < 3)
        return;
    // The atoms hold column, row, section, while the cell description starts with the row, hence
    // the crossed indices. A redraw of column 3 arrives as 3, -1, section and becomes row -1,
    // column 3.
    t_celldesc cell = {atom_getlong(argv + 1), atom_getlong(argv), (t_jdv_section *)atom_getobj(argv + 2), 0};
    // A row message without a row, or a column message without a column, names no place, so
    // everything is redrawn. A -1 in the other field is normal: it means the whole row or column.
    if ((msg == VEK_SYM("rowchanged") && cell.row == -1) || (msg == VEK_SYM("columnchanged") && cell.column == -1))
        jdataview_notify(x, VEK_SYM("cellschanged"), nullptr);
    else
        jdataview_notify(x, msg, &cell);
}

// The atom order is a contract with deferred_redraw; change both together.
void defer_redraw(t_jdataview *x, symbol *msg, long column, long row, t_jdv_section *section)
{
    atom av[3];
    atom_setlong(av, column);
    atom_setlong(av + 1, row);
    atom_setobj(av + 2, section);
    defer(x, (method)deferred_redraw, msg, 3, av);
}

// Brings any nonzero value to 1 before it becomes a char. A plain cast would turn 256 into 0.
char flag(long v) { return v ? 1 : 0; }

} // namespace

VEK_BEGIN_C

void jdataview_initclass(void)
{
    // Both the start-up code and jdataview_new may call this; only the first call registers
    // anything.
    if (s_class)
        return;
    s_class = make_class();
    class_register(VEK_SYM("nobox"), s_class);
    jcolumn_initclass();
    gensym("haspaintoverchildren");
    gensym("performpaintoverchildren");
}

t_jdataview *jdataview_new(void)
{
    jdataview_initclass();
    return (t_jdataview *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jdataview"), 0, nullptr);
}

// The client is kept as a plain pointer: nothing here retains it or frees it.
void jdataview_setclient(t_jdataview *x, object *client) { x->client = client; }
object *jdataview_getclient(t_jdataview *x) { return x->client; }
void jdataview_setcontext(t_jdataview *x, void *context) { x->context = context; }
void *jdataview_getcontext(t_jdataview *x) { return x->context; }

void jdataview_patchervis(t_jdataview *x, object *patcherview, object *box)
{
    VEK_ASSERT_MAIN_THREAD();
    /* only a view with a component for the box can take (and end) the data view's */
    juce::Component *holder = nullptr;
    if (!patcherview || !zgetfn(patcherview, VEK_SYM("setcontainedcomponent")) ||
        !zgetfn(patcherview, VEK_SYM("boxcomponent")))
        return;
    // The view fills in holder, which stays null if it has no component for this box. Leaving at
    // that point, before the component is made, means there is nothing to delete.
    object_method(patcherview, VEK_SYM("boxcomponent"), box, &holder);
    if (!holder)
        return;
    auto *c = new DataViewComponent(x);
    // Sent ahead of the view set-up and the other messages. jdataview_setusecharheightfont itself
    // notifies nobody, so a new component learns of the flag here.
    if (x->usecharheightfont)
        c->handleNotification(x, VEK_SYM("usecharheight"), nullptr);
    c->patchervis(patcherview);
    object_method(patcherview, VEK_SYM("setcontainedcomponent"), box, c);
    // Brings the new component up to date with settings made before it existed. They go to it
    // alone, so components in other views are not refreshed.
    for (const char *msg : {"rowheightchanged", "fontnamechanged", "fontsizechanged", "canselectchanged", "update",
                            "keyfocuschanged", "borderchanged"})
        c->handleNotification(x, gensym(msg), nullptr);
    // Joins the list only after the replay, so messages sent through jdataview_notify during the
    // steps above do not reach a component that is half set up.
    x->components->emplace_back(c);
    // The scroll bars are touched only if they were set explicitly; otherwise the component keeps
    // its own choice.
    if (x->scrollset)
        c->setScrollBarsShown(x->vscroll, x->hscroll);
    // A sort asked for earlier is delivered to the first component that appears. The field is
    // cleared before the call, so the request is used once and a new one made by the handler is
    // not lost.
    if (x->pendingsort) {
        t_jcolumn *col = x->pendingsort;
        x->pendingsort = nullptr;
        c->handleNotification(x, VEK_SYM("sortcolumn"), col);
    }
}

void jdataview_patcherinvis(t_jdataview *x, object *patcherview)
{
    VEK_ASSERT_MAIN_THREAD();
    DataViewComponent *c = jdataview_componentforview(x, patcherview);
    if (!c)
        return;
    // The component is told first and then dropped from the list. It is not deleted here, and from
    // then on it gets no messages from jdataview_notify.
    c->patcherinvis();
    auto &list = *x->components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->getComponent() == c) {
            // The erase makes the iterator invalid, so the loop has to end at once.
            list.erase(it);
            break;
        }
}

void jdataview_obscuring(t_jdataview *x, object *patcherview)
{
    if (DataViewComponent *c = jdataview_componentforview(x, patcherview))
        c->obscuring(patcherview, false);
}

void jdataview_repaintforview(t_jdataview *x, object *patcherview)
{
    if (DataViewComponent *c = jdataview_componentforview(x, patcherview))
        c->repaint();
}

// Counts living components. The list can hold cleared pointers, because a component may be deleted
// without jdataview_patcherinvis, so its size may be larger.
long jdataview_getnumcomponents(t_jdataview *x)
{
    long n = 0;
    for (auto &c : *x->components)
        n += c != nullptr;
    return n;
}

// Mutes jdataview_notify so that a data view can be filled without a message for each change. It
// is a flag and not a count: in nested pairs the first end already lifts it.
void jdataview_init_nonotify_begin(t_jdataview *x) { x->quiet = 1; }

void jdataview_init_nonotify_end(t_jdataview *x)
{
    // Must be cleared before the call below, or "init" would be dropped as well. Messages from the
    // muted time are not kept, so "init" has to stand for them all.
    x->quiet = 0;
    jdataview_notify(x, VEK_SYM("init"), nullptr);
}

void jdataview_notifycomponents(t_jdataview *x, symbol *msg, void *data) { jdataview_notify(x, msg, data); }

// The column and row serve only to skip cells in a closed section, which are not on show. Whatever
// passes leads to a redraw of all cells, merged with other requests; without a column name or row
// there is no such check.
void jdataview_redrawcell(t_jdataview *x, symbol *colname, void *row)
{
    if (colname && colname != gensym("") && row) {
        t_jdv_section *s = nullptr;
        jdataview_row2id(x, row, &s);
        if (s && !s->open)
            return;
    }
    qelem_set(x->redraw);
}

// A null row means the whole view. Otherwise the row is turned into an index and section now, and
// the message goes out later; an index of -1 ends up as a full redraw.
void jdataview_redrawrow(t_jdataview *x, void *row)
{
    if (!row) {
        qelem_set(x->redraw);
        return;
    }
    t_jdv_section *s = nullptr;
    long index = jdataview_row2id(x, row, &s);
    defer_redraw(x, VEK_SYM("rowchanged"), -1, index, s);
}

// Mirrors jdataview_redrawrow with -1 as the row. The section sent along is the first one,
// whichever sections the column appears in.
void jdataview_redrawcolumn(t_jdataview *x, symbol *colname)
{
    if (!colname || colname == gensym("")) {
        qelem_set(x->redraw);
        return;
    }
    defer_redraw(x, VEK_SYM("columnchanged"), jdataview_colname2id(x, colname), -1, jdataview_getnthsection(x, 0));
}

/* ---- settings ---- */

void jdataview_setheight(t_jdataview *x, long height)
{
    // Set as a whole number but kept as a double: jdataview_getrowheight gives the stored value,
    // jdataview_getheight casts it back.
    x->rowheight = (double)height;
    jdataview_notify(x, VEK_SYM("rowheightchanged"), nullptr);
}
t_atom_long jdataview_getheight(t_jdataview *x) { return (t_atom_long)x->rowheight; }
double jdataview_getrowheight(t_jdataview *x) { return x->rowheight; }

void jdataview_setcolumnheaderheight(t_jdataview *x, double height)
{
    x->columnheaderheight = height;
    jdataview_notify(x, VEK_SYM("columnheaderheightchanged"), nullptr);
}
double jdataview_getcolumnheaderheight(t_jdataview *x) { return x->columnheaderheight; }

// The two stripe colours and the selection colour share one message, so a component cannot tell
// from it which of them changed.
static void set_rowcolour(t_jdataview *x, _jrgba *field, const _jrgba *c)
{
    *field = *c;
    jdataview_notify(x, VEK_SYM("rowcolorchanged"), nullptr);
}
void jdataview_setrowcolor1(t_jdataview *x, const _jrgba *c) { set_rowcolour(x, &x->rowcolor1, c); }
void jdataview_setrowcolor2(t_jdataview *x, const _jrgba *c) { set_rowcolour(x, &x->rowcolor2, c); }
void jdataview_setselectcolor(t_jdataview *x, const _jrgba *c) { set_rowcolour(x, &x->selectcolor, c); }
void jdataview_getselectcolor(t_jdataview *x, _jrgba *c) { *c = x->selectcolor; }

// Stores without notifying, as do the other setters here that consist of one assignment. A change
// made while a view is up shows only when the component next reads the field.
void jdataview_setusegradient(t_jdataview *x, long f) { x->usegradient = flag(f); }
long jdataview_getusegradient(t_jdataview *x) { return x->usegradient; }

void jdataview_setcanselectmultiple(t_jdataview *x, long f)
{
    x->canselectmultiple = flag(f);
    jdataview_notify(x, VEK_SYM("canselectchanged"), nullptr);
}
long jdataview_getcanselectmultiple(t_jdataview *x) { return x->canselectmultiple; }
void jdataview_setcancopy(t_jdataview *x, long f)
{
    x->cancopy = flag(f);
    jdataview_notify(x, VEK_SYM("cancopychanged"), nullptr);
}
long jdataview_getcancopy(t_jdataview *x) { return x->cancopy; }
void jdataview_setcanpaste(t_jdataview *x, long f)
{
    x->canpaste = flag(f);
    jdataview_notify(x, VEK_SYM("canpastechanged"), nullptr);
}
long jdataview_getcanpaste(t_jdataview *x) { return x->canpaste; }
long jdataview_getinset(t_jdataview *) { return 0; }
void jdataview_setautosizeright(t_jdataview *x, long f) { x->autosizeright = flag(f); }
void jdataview_setautosizebottom(t_jdataview *x, long f) { x->autosizebottom = flag(f); }
void jdataview_setautosizerightcolumn(t_jdataview *x, long f) { x->autosizerightcolumn = flag(f); }
long jdataview_getautosizerightcolumn(t_jdataview *x) { return x->autosizerightcolumn; }

void jdataview_setborderthickness(t_jdataview *x, long thickness)
{
    x->borderthickness = thickness;
    jdataview_notify(x, VEK_SYM("borderchanged"), nullptr);
}
long jdataview_getborderthickness(t_jdataview *x) { return x->borderthickness; }
void jdataview_setbordercolor(t_jdataview *x, const _jrgba *c)
{
    x->bordercolor = *c;
    // Marks the colour as chosen; until then jdataview_getbordercolor reports that there is none.
    x->bordercolorset = 1;
    jdataview_notify(x, VEK_SYM("borderchanged"), nullptr);
}
// Returns 0 and leaves c untouched when no colour was set, so the caller must have its own default
// ready.
long jdataview_getbordercolor(t_jdataview *x, _jrgba *c)
{
    if (!x->bordercolorset)
        return 0;
    *c = x->bordercolor;
    return 1;
}

void jdataview_setkeyfocusable(t_jdataview *x, long f)
{
    x->keyfocusable = flag(f);
    jdataview_notify(x, VEK_SYM("keyfocuschanged"), nullptr);
}
long jdataview_getkeyfocusable(t_jdataview *x) { return x->keyfocusable; }
long jdataview_getenabledeletekey(t_jdataview *) { return 0; }
void jdataview_setcolumnheadercluemsg(t_jdataview *x, symbol *msg) { x->columnheadercluemsg = msg; }
void jdataview_setshowcolumnheadercaptions(t_jdataview *x, long f) { x->showcolumnheadercaptions = flag(f); }
long jdataview_getshowcolumnheadercaptions(t_jdataview *x) { return x->showcolumnheadercaptions; }
void jdataview_setusecharheightfont(t_jdataview *x, long f) { x->usecharheightfont = flag(f); }
void jdataview_setdrawgrid(t_jdataview *x, long f) { x->drawgrid = flag(f); }
long jdataview_getdrawgrid(t_jdataview *x) { return x->drawgrid; }
// One value serves for top and bottom, though jdataview_getrowinset reports them separately.
void jdataview_setrowinset(t_jdataview *x, long inset) { x->rowinsettop = x->rowinsetbottom = inset; }
void jdataview_getrowinset(t_jdataview *x, long *top, long *bottom)
{
    *top = x->rowinsettop;
    *bottom = x->rowinsetbottom;
}
void jdataview_setdragenabled(t_jdataview *x, long f) { x->dragenabled = flag(f); }
long jdataview_getdragenabled(t_jdataview *x) { return x->dragenabled; }
void jdataview_setcustomselectcolor(t_jdataview *x, long f) { x->customselectcolor = flag(f); }
long jdataview_getcustomselectcolor(t_jdataview *x) { return x->customselectcolor; }
void jdataview_setpaintcellseparator(t_jdataview *x, long f) { x->paintcellseparator = flag(f); }
long jdataview_getpaintcellseparator(t_jdataview *x) { return x->paintcellseparator; }
void jdataview_setheadersolidcolor(t_jdataview *x, long f) { x->headersolidcolor = flag(f); }
long jdataview_getheadersolidcolor(t_jdataview *x) { return x->headersolidcolor; }
void jdataview_setheadertextcolor(t_jdataview *x, const _jrgba *c) { x->headertextcolor = *c; }
void jdataview_getheadertextcolor(t_jdataview *x, _jrgba *c) { *c = x->headertextcolor; }
void jdataview_getheaderbgcolor(t_jdataview *x, _jrgba *c) { *c = x->headerbgcolor; }
void jdataview_getheaderlinecolor(t_jdataview *x, _jrgba *c) { *c = x->headerlinecolor; }
void jdataview_setdrawheadertopline(t_jdataview *x, long f) { x->drawheadertopline = flag(f); }
void jdataview_setdrawheaderbottomline(t_jdataview *x, long f) { x->drawheaderbottomline = flag(f); }
long jdataview_getdrawheadertopline(t_jdataview *x) { return x->drawheadertopline; }
long jdataview_getdrawheaderbottomline(t_jdataview *x) { return x->drawheaderbottomline; }

void jdataview_setfontname(t_jdataview *x, symbol *name)
{
    x->fontname = name;
    jdataview_notify(x, VEK_SYM("fontnamechanged"), nullptr);
}
symbol *jdataview_getfontname(t_jdataview *x) { return x->fontname; }
void jdataview_setfontsize(t_jdataview *x, double size)
{
    x->fontsize = size;
    jdataview_notify(x, VEK_SYM("fontsizechanged"), nullptr);
}
double jdataview_getfontsize(t_jdataview *x) { return x->fontsize; }
// Independent of the font name: switching this leaves fontname as it is and sends no message.
void jdataview_setusesystemfont(t_jdataview *x, long f) { x->usesystemfont = flag(f); }
long jdataview_getusesystemfont(t_jdataview *x) { return x->usesystemfont; }
void jdataview_setoverridefocus(t_jdataview *x, long f) { x->overridefocus = flag(f); }

// Returns 0, with width and height untouched, when neither direction follows the container.
// Otherwise it returns the answer of the box's own "containersizechange" method or, without one, 1
// after copying the proposed size.
long jdataview_containersize(t_jdataview *x, object *box, double *width, double *height, double proposedwidth,
                             double proposedheight)
{
    if (!x->autosizeright && !x->autosizebottom)
        return 0;
    if (box) {
        // Called through a pointer of the full type because the arguments mix longs and doubles. A
        // box's method must have exactly the signature of jdataview_containersizechange.
        if (method m = zgetfn(box, VEK_SYM("containersizechange")))
            return ((long (*)(object *, double *, double *, long, long, double, double))m)(
                box, width, height, x->autosizeright, x->autosizebottom, proposedwidth, proposedheight);
    }
    // Writes only the directions that follow the container; the other value stays as the caller
    // had it.
    if (x->autosizeright)
        *width = proposedwidth;
    if (x->autosizebottom)
        *height = proposedheight;
    return 1;
}

// Stretches the box to the container's edge and keeps its position. For a box at 10, 20 sized 200
// by 100 in a container of 500 by 400, following both ways gives 490 by 380; following only to the
// right gives 490 by 100.
long jdataview_containersizechange(object *box, double *width, double *height, long autosizeright,
                                   long autosizebottom, double containerwidth, double containerheight)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect((_jbox *)box, &r);
    *width = autosizeright ? containerwidth - r.x : r.width;
    *height = autosizebottom ? containerheight - r.y : r.height;
    // The new size is applied to the box and also returned through the pointers, so the caller
    // need not read it back.
    jbox_set_patching_size((_jbox *)box, *width, *height);
    return 1;
}

VEK_END_C

DataViewComponent *jdataview_firstcomponent(t_jdataview *x) { return jdataview_componentforview(x, nullptr); }

// A null patcherview matches the first living component, which is how jdataview_firstcomponent
// works. Cleared pointers are passed over, and null is returned when nothing matches.
DataViewComponent *jdataview_componentforview(t_jdataview *x, object *patcherview)
{
    for (auto &c : *x->components)
        if (c && (!patcherview || c->getPatcherView() == patcherview))
            return c.getComponent();
    return nullptr;
}

// The last stop for the redraw paths and the notifying setters. What data points at depends on
// msg: a column for "sortcolumn", a cell description for "rowchanged". The latter lies on the
// caller's stack, so a component must not keep the pointer after the call.
void jdataview_notify(t_jdataview *x, symbol *msg, void *data)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->quiet)
        return;
    /* a component may go while an earlier one acts: walk a copy */
    dataview_components now = *x->components;
    // The copy holds weak pointers too, so a component deleted during the walk turns null in it
    // and is skipped. One added meanwhile is not in the copy and does not get this message.
    for (auto &c : now)
        if (c)
            c->handleNotification(x, msg, data);
}
