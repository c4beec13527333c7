/* The calendar window (see calendarwindow.h). */
#include "ui/calendar/calendarwindow.h"

#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/calendar/calendargrid.h"
#include "ui/calendar/calendarstream.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <map>
#include <string>

namespace {

// Keeps at most one popup per owner view in s_open, and calendarwindow_show toggles it. Opening
// allocates the window object, has build() make the patcher with its tabs, grid and stream and
// then the view around it, and last attaches to the owner and asks the root view for outside
// clicks. The boxes talk back by messages: the click areas switch s_viewtype, and the grid asks
// for day states and menus and returns the chosen number, which items maps to an event. Every way
// of closing goes through close() to window_free, which undoes the registrations.
struct t_calendarwindow {
    object ob;
    _jpatcher *patcher;
    object *view, *owner;
    _jbox *grid, *stream, *area[2], *label[2], *icon[2];
    std::map<long, CalendarEvent> *items;
    char closing;
};

// Null until calendarwindow_initclass has run; calendarwindow_show opens nothing before that.
vekclass *s_class;
// Open windows by owner view, made on the first show. An entry is added at the end of
// calendarwindow_show and erased in window_free, so a listed window has been through build().
std::map<object *, t_calendarwindow *> *s_open;
char s_viewtype; /* 0 grid, 1 stream: kept while the application runs */

// Looks a colour up by name. The fallback is assigned again when the lookup fails, so whatever the
// call left in c is not used.
_jrgba theme(const char *name, _jrgba fallback)
{
    _jrgba c = fallback;
    if (jcolor_getcolor(gensym(name), &c, nullptr) != VEK_ERR_NONE)
        c = fallback;
    return c;
}

void set_rect(_jbox *b, double x, double y, double w, double h)
{
    if (!b)
        return;
    const double r[4] = {x, y, w, h};
    object_attr_setdouble_array(b, VEK_SYM("patching_rect"), 4, r);
}

// Sends the four components in the order red, green, blue, alpha, which is the order the theme
// fallbacks are written in too.
void set_colour(_jbox *b, const char *attr, const _jrgba &c)
{
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(jbox_get_object(b), gensym(attr), 4, v);
}

// Brings both boxes, icons and labels into line with s_viewtype, so it can be called after any
// change and once at the end of build(). With s_viewtype 1 the grid is hidden, the stream is
// shown, icon 1 gets the int 1 and label 1 the active colour.
void apply_viewtype(t_calendarwindow *x)
{
    if (!x->grid || !x->stream)
        return;
    jbox_set_hidden(x->grid, s_viewtype);
    jbox_set_hidden(x->stream, !s_viewtype);
    const _jrgba active = theme("toolbar_active_unique", {0.2, 0.45, 0.85, 1}),
                 text = theme("vekwindow_posttext", {0, 0, 0, 1});
    for (int i = 0; i < 2; i++) {
        const bool shown = i == s_viewtype;
        if (x->icon[i])
            object_method(jbox_get_object(x->icon[i]), VEK_SYM("int"), (void *)(t_ptr_int)(shown ? 1 : 0));
        if (x->label[i])
            set_colour(x->label[i], "textcolor", shown ? active : text);
    }
}

// Sends an icon one colour replacement as eight floats: opaque black first, then the colour that
// takes its place. For the fallback active colour the message is 0 0 0 1 0.2 0.45 0.85 1.
void remap(_jbox *icon, const char *which, const _jrgba &to)
{
    atom av[8];
    const double v[8] = {0, 0, 0, 1, to.red, to.green, to.blue, to.alpha};
    for (int i = 0; i < 8; i++)
        atom_setfloat(av + i, v[i]);
    object_method_typed(jbox_get_object(icon), gensym(which), 8, av, nullptr);
}

void build(t_calendarwindow *x)
{
    double rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->owner, VEK_SYM("rect"), 4, rect);
    // Aligns the popup's right edge with the owner's. An owner at x 100, y 50 and 800 wide gives x
    // = 100 + 800 - 240 = 660 and y = 50 + 35 = 85.
    _rect r = {rect[0] + rect[2] - 240, rect[1] + 35, 240, 270};
    // When no patcher can be made, the view and the boxes stay null, which is why window_free and
    // apply_viewtype test them first.
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher)
        return;
    jpatcher_set_defrect(x->patcher, &r);
    jpatcher_set_title(x->patcher, gensym_tr("Palette"));
    const _jrgba bg = theme("browser_background", {1, 1, 1, 1});
    const double c[4] = {bg.red, bg.green, bg.blue, bg.alpha};
    object_attr_setdouble_array(x->patcher, VEK_SYM("bgcolor"), 4, c);
    object_attr_setdouble_array(x->patcher, VEK_SYM("locked_bgcolor"), 4, c);
    for (const char *a : {"presentation", "toolbarvisible", "enablehscroll", "enablevscroll"})
        object_attr_setchar(x->patcher, gensym(a), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);

    // The click areas name this window as their listener, and window_clickscreen_down tells them
    // apart by comparing box pointers. They start as 1 x 1 boxes off the visible area and get
    // their places further down.
    for (int i = 0; i < 2; i++) {
        x->area[i] = (_jbox *)newobject_sprintf(x->patcher, "@vekclass clickscreen @patching_rect -100 -100 1 1");
        if (x->area[i])
            object_attr_setobj(jbox_get_object(x->area[i]), VEK_SYM("listener"), (object *)x);
    }
    const char *const labels[2] = {"Grid View", "Stream View"};
    const char *const icons[2] = {"viewbygrid.svg", "viewbylist.svg"};
    for (int i = 0; i < 2; i++) {
        x->label[i] = (_jbox *)newobject_sprintf(x->patcher, "@vekclass comment @patching_rect -100 -100 1 1 @fontsize 11 @text \"%s\"",
                                                 gensym_tr(labels[i])->name);
        x->icon[i] = (_jbox *)newobject_sprintf(
            x->patcher, "@vekclass svgcolor @patching_rect -100 -100 1 1 @filename %s @draggable 0 @togglemode 1", icons[i]);
        if (x->icon[i]) {
            remap(x->icon[i], "remap_on", theme("toolbar_active_unique", {0.2, 0.45, 0.85, 1}));
            remap(x->icon[i], "remap_off", theme("vekwindow_posttext", {0, 0, 0, 1}));
        }
    }
    x->grid = (_jbox *)newobject_sprintf(x->patcher, "@vekclass calendargrid @patching_rect -10 -10 100 100");
    if (x->grid)
        object_attr_setobj(jbox_get_object(x->grid), VEK_SYM("model"), (object *)x);
    // The calendar has to be published before the next line, because a calendarstream box is made
    // only while it is.
    VEK_SYM("##calhack##")->thing = calendar_get();
    x->stream = (_jbox *)newobject_sprintf(x->patcher, "@vekclass calendarstream @patching_rect -10 -10 100 100");
    if (x->stream)
        object_attr_setobj(jbox_get_object(x->stream), VEK_SYM("calendar"), calendar_get());
    // Grid and stream share one place below the 30 high tab row, and 30 + 240 fills the height of
    // 270. Only the hidden flag decides which one is seen.
    set_rect(x->grid, 0, 30, 240, 240);
    set_rect(x->stream, 0, 30, 240, 240);
    set_rect(x->label[0], 22, 6, 98, 24);
    set_rect(x->label[1], 142, 6, 98, 24);
    set_rect(x->icon[0], 7, 10, 12, 12);
    set_rect(x->icon[1], 127, 10, 12, 12);
    set_rect(x->area[0], 0, 0, 120, 30);
    set_rect(x->area[1], 120, 0, 120, 30);
    // The click areas cover the icons and labels of their tabs, so they must lie in front to get
    // the clicks meant for them.
    for (_jbox *a : x->area)
        if (a)
            jbox_bringtofront(a);
    apply_viewtype(x);

    _dictionary *d = dictionary_new();
    for (const char *k : {"animationtime", "candragbackground", "toolbaroffset"})
        dictionary_appendlong(d, gensym(k), 0);
    dictionary_appendlong(d, VEK_SYM("followownerview"), 1);
    dictionary_appendlong(d, VEK_SYM("followedges"), 6);
    dictionary_appendlong(d, VEK_SYM("animationgrowpos"), 1);
    dictionary_appendlong(d, VEK_SYM("positioninsidetoolbar"), 1);
    dictionary_appendfloat(d, VEK_SYM("borderthickness"), 0);
    dictionary_appendfloat(d, VEK_SYM("bordercornersize"), 0);
    atom border[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(border + i, 0.85);
    atom_setfloat(border + 3, 1);
    dictionary_appendatoms(d, VEK_SYM("bordercolor"), 4, border);
    // The owner view is only lent to the dictionary. Without the no-free flag, freeing d below
    // would free the owner along with it.
    dictionary_appendobject_flags(d, VEK_SYM("ownerview"), x->owner, DICTIONARY_FLAG_NOFREE);
    atom args[3];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, VEK_SYM("jpopupholder"));
    atom_setobj(args + 2, d);
    // The view takes the patcher, the holder's name and the settings, in that order. The
    // dictionary is released straight after, whether or not a view was made.
    x->view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 3, args);
    object_free(d);
    if (x->view) {
        object_attr_setobj(x->view, VEK_SYM("owner"), (object *)x);
        object_attach_byptr(x, x->view);
        object_method(x->view, VEK_SYM("vis"));
    }
}

// Finds the view that handles clicks for the whole window. An owner that has no rootpatcherview
// method, or that answers with null, stands for itself; a null owner gives null.
object *root_of(object *owner)
{
    object *root = nullptr;
    if (owner && zgetfn(owner, VEK_SYM("rootpatcherview")))
        object_method(owner, VEK_SYM("rootpatcherview"), &root);
    return root ? root : owner;
}

// Runs from object_free. The closing flag is set first because the calls below can send
// notifications back here, and window_notify and close() then do nothing instead of freeing the
// window a second time. Both attachments are dropped before the patcher is freed.
void window_free(t_calendarwindow *x)
{
    x->closing = 1;
    if (object *root = root_of(x->owner); root && zgetfn(root, VEK_SYM("removeclickscreen")))
        object_method(root, VEK_SYM("removeclickscreen"));
    if (s_open)
        s_open->erase(x->owner);
    object_detach_byptr(x, x->owner);
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    x->view = nullptr;
    // Withdraws the calendar only if it is still the one published; another object stored under
    // that symbol is left alone.
    if (VEK_SYM("##calhack##")->thing == calendar_get())
        VEK_SYM("##calhack##")->thing = nullptr;
    delete x->items;
}

void close(t_calendarwindow *x)
{
    if (!x->closing)
        object_free(x);
}

// The window is attached to its owner and to its own view, but only the owner's messages count.
// The owner being freed closes the window, and so does a change of its locked attribute in either
// direction, as the new value is not looked at.
void window_notify(t_calendarwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->owner || x->closing)
        return;
    if (msg == VEK_SYM("free")) {
        close(x);
    } else if (msg == VEK_SYM("attr_modified") && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (name == VEK_SYM("locked"))
            close(x);
    }
}

void window_clickinscreen(t_calendarwindow *x) { close(x); }

// A press on the tab already shown falls through to the return, so nothing is set or redrawn.
void window_clickscreen_down(t_calendarwindow *x, _jbox *area, object *, void *, void *, void *)
{
    if (area == x->area[0] && s_viewtype == 1)
        s_viewtype = 0;
    else if (area == x->area[1] && s_viewtype == 0)
        s_viewtype = 1;
    else
        return;
    apply_viewtype(x);
}

void window_getdaystate(t_calendarwindow *, long y, long m, long d, long *state)
{
    *state = calendar_getdaystate(y, m, d);
}

void window_calendarmenu(t_calendarwindow *x, long y, long m, long d, t_jpopupmenu **out)
{
    *out = nullptr;
    // The numbers belong to the last menu asked for, so the old ones go first, even when this day
    // turns out to have no events.
    x->items->clear();
    const std::vector<CalendarEvent> day = calendar_dayevents(y, m, d);
    static const std::pair<const char *, const char *> sections[] = {{"completed_lesson", "Completed Lessons"},
                                                                      {"lesson", "Lessons"},
                                                                      {"document", "Documents"},
                                                                      {"project", "Projects"},
                                                                      {"helpfile", "Help Files"}};
    t_jpopupmenu *menu = jpopupmenu_create();
    long n = 0;
    const _jrgba success = theme("calendar_success", {0.3, 0.6, 0.25, 1});
    // The outer loop fixes the order of the sections whatever order the log has. Events of a kind
    // not in the table get no item.
    for (const auto &s : sections) {
        bool header = false;
        for (const CalendarEvent &e : day) {
            if (e.kind != gensym(s.first))
                continue;
            // A header is added with the first event of its kind, so empty sections leave no trace
            // in the menu.
            if (!header) {
                jpopupmenu_addheader(menu, str_tr(s.second));
                header = true;
            }
            // Numbers start at 1 and run on across sections: one completed lesson and two projects
            // become 1, 2 and 3. The same number is the key in items, where window_menuresult
            // finds the event.
            ++n;
            jpopupmenu_additem(menu, (int)n, e.name.c_str(), e.kind == VEK_SYM("completed_lesson") ? &success : nullptr,
                               0, 0, nullptr);
            (*x->items)[n] = e;
        }
    }
    // A day without items leaves the result null, so the menu has to be destroyed here. Otherwise
    // the caller receives the menu and destroys it.
    if (!n) {
        jpopupmenu_destroy(menu);
        return;
    }
    *out = menu;
}

void window_menuresult(t_calendarwindow *x, long n)
{
    // A number that is not in the last menu, such as 0, opens nothing.
    auto it = x->items->find(n);
    if (it == x->items->end())
        return;
    t_fourcc type = 0;
    fileformat_symtofiletype(it->second.type, &type);
    short path = 0;
    char file[VEK_FILENAME_MAX] = "";
    // The file is opened only when its pathname could be resolved into a folder and a name.
    if (path_frompathname(it->second.pathname.c_str(), &path, file) == 0)
        recent_openfile(file, path, type);
}

} // namespace

long calendarwindow_menuitems(object *window, std::vector<std::string> *texts)
{
    if (!window || object_classname(window) != VEK_SYM("calendarwindow"))
        return 0;
    auto *x = (t_calendarwindow *)window;
    // The map is ordered by number, so the texts come in menu order. The count is returned even
    // when texts is null.
    if (texts)
        for (const auto &e : *x->items)
            texts->push_back(std::to_string(e.first) + " " + e.second.kind->name);
    return (long)x->items->size();
}

object *calendarwindow_part(object *window, const char *which)
{
    if (!window || object_classname(window) != VEK_SYM("calendarwindow"))
        return nullptr;
    auto *x = (t_calendarwindow *)window;
    const std::string w = which;
    // The name view and any unknown name both leave b null; the last line then tells them apart.
    _jbox *b = w == "gridtab" ? x->area[0] : w == "streamtab" ? x->area[1] : w == "grid" ? x->grid
             : w == "stream" ? x->stream : nullptr;
    return w == "view" ? x->view : (object *)b;
}

VEK_BEGIN_C

void calendarwindow_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("calendarwindow", nullptr, (method)window_free, sizeof(t_calendarwindow), nullptr, 0L);
    class_addmethod(c, (method)window_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)window_clickinscreen, "clickinscreen", ATOM_CANT, 0L);
    class_addmethod(c, (method)window_clickscreen_down, "clickscreen_mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)window_getdaystate, "getdaystate", ATOM_CANT, 0L);
    class_addmethod(c, (method)window_calendarmenu, "calendarmenu", ATOM_CANT, 0L);
    class_addmethod(c, (method)window_menuresult, "menuresult", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

long calendarwindow_show(object *ownerview)
{
    if (!ownerview || !s_class)
        return 0;
    if (!s_open)
        s_open = new std::map<object *, t_calendarwindow *>;
    auto it = s_open->find(ownerview);
    if (it != s_open->end()) {
        // close() erases the entry that the iterator points to, so the iterator must not be used
        // after this call.
        close(it->second);
        return 0;
    }
    calendargrid_initclass();
    calendarstream_initclass();
    auto *x = (t_calendarwindow *)object_alloc(s_class);
    // The fields are set before build() because it can return early, and the closing code reads
    // them all. The map is held by pointer, made here and deleted in window_free.
    x->patcher = nullptr;
    x->view = nullptr;
    x->owner = ownerview;
    x->grid = x->stream = nullptr;
    x->area[0] = x->area[1] = x->label[0] = x->label[1] = x->icon[0] = x->icon[1] = nullptr;
    x->items = new std::map<long, CalendarEvent>;
    x->closing = 0;
    build(x);
    object_attach_byptr(x, ownerview);
    (*s_open)[ownerview] = x;
    // Registers the window with the root view for outside clicks, which arrive as clickinscreen.
    // window_free takes this back with removeclickscreen on the root found the same way.
    if (object *root = root_of(ownerview); root && zgetfn(root, VEK_SYM("addclickscreen")))
        object_method(root, VEK_SYM("addclickscreen"), x, (void *)0, (void *)0, (void *)0, (void *)0);
    return 1;
}

long calendarwindow_isshowing(object *ownerview)
{
    return s_open && ownerview && s_open->count(ownerview) ? 1 : 0;
}

long calendarwindow_viewtype(void) { return s_viewtype; }

object *calendarwindow_for(object *ownerview)
{
    if (!s_open)
        return nullptr;
    auto it = s_open->find(ownerview);
    return it == s_open->end() ? nullptr : (object *)it->second;
}

VEK_END_C
