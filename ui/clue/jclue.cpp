/* The clue window (see jclue.h). The module state (the last texts and
 * kind, the default rectangle, the colours, the clue table and the
 * start-up option) lives for the whole run; the window object comes and
 * goes with its patcher. Every write goes through jclue_writetext, which
 * keeps the texts first, so a text written while the window is closed is
 * what the next jclue_show shows. */
#include "ui/clue/jclue.h"
#include "environment/preferences.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "patcher/textfield.h"
#include "style/jcolor.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

namespace {

// One living window. The header comes first because the struct is handed around as an object
// pointer. jclue_new fills in the patcher and the two boxes and leaves the view and the flags
// alone, so it counts on object_alloc giving zeroed memory.
struct t_jclue {
    object ob;
    _jpatcher *patcher;
    _jbox *text;
    _jbox *headline;
    // The patcher's first view, set once listentoview has run and null again after forget_view.
    object *view;
    // Set after the first showing, so that "imbed" is sent once in the life of the window.
    char imbedded;
    char listening;
    char usertext;
};

// Symbols rather than strings: jclue_getmessage hands out their names, and clearing the table
// drops just these pointers, not the characters.
struct clue {
    symbol *headline, *text;
};

vekclass *s_class;
// The one living object or null. jclue_show sets it; jclue_notify and jclue_free clear it.
t_jclue *s_clue;
std::string s_headline, s_text;
long s_usertext;
// x, y, width, height. It is used when a window is made and answers for the preference while no
// window shows.
double s_rect[4] = {200, 200, 140, 300};
_jrgba s_systembg = {250 / 255., 255 / 255., 206 / 255., 1};
_jrgba s_userbg = {255 / 255., 227 / 255., 167 / 255., 1};
_jrgba s_textcolor = {0, 0, 0, 1};
// Class name, then key, then clue. It is null until jclue_initclass has run and non-null from then
// on, which jclue_getmessage relies on.
std::map<std::string, std::map<std::string, clue>> *s_table;
char s_startup;

const char *const kCluesFile = "vekclues.json";
constexpr double kHeadlineHeight = 18;

object *vek() { return (object *)VEK_SYM("vek")->thing; }

/* ---- the clue table ---- */

symbol *string_entry(_dictionary *d, const char *key, bool translate)
{
    const char *s = nullptr;
    // A missing entry gives the empty symbol rather than null, because jclue_getmessage reads the
    // name without a test.
    if (dictionary_getstring(d, gensym(key), &s) != VEK_ERR_NONE || !s)
        return VEK_SYM("");
    symbol *sym = gensym(s);
    // The empty string skips the translation and stays the empty symbol.
    return translate && *s ? symbol_tr(sym) : sym;
}

// Calls fn for the elements of the array under key that are dictionaries. The atom's type is
// tested before its object is read, so a number or a string in the array is passed over.
template <typename F> void each_dictionary(_dictionary *d, const char *key, F fn)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; ++i)
        if (av[i].a_type == ATOM_OBJ && object_classname(av[i].a_w.w_obj) == VEK_SYM("dictionary"))
            fn((_dictionary *)av[i].a_w.w_obj);
}

void read_class(_dictionary *d)
{
    const char *name = nullptr;
    if (dictionary_getstring(d, VEK_SYM("class"), &name) != VEK_ERR_NONE || !name)
        return;
    // The index makes the class's map even when no element follows. Such a class has no keys, so a
    // lookup in it fails like one for an unknown class.
    std::map<std::string, clue> &entries = (*s_table)[name];
    entries.clear(); /* a later element for the class replaces the earlier one */
    each_dictionary(d, "elements", [&](_dictionary *e) {
        const char *id = nullptr;
        if (dictionary_getstring(e, VEK_SYM("id"), &id) != VEK_ERR_NONE || !id)
            return;
        // Of two elements with the same id in one class, the later one wins.
        entries[id] = {string_entry(e, "head", true), string_entry(e, "text", true)};
    });
}

/* The clue table from the file; a damaged file leaves it empty. */
t_vek_err read_table(const char *name, short path)
{
    if (!s_table)
        s_table = new std::map<std::string, std::map<std::string, clue>>();
    // Cleared before the read, so a failure leaves no clues of the former file behind.
    s_table->clear();
    _dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != VEK_ERR_NONE || !d) {
        object_error(nullptr, "%s: can't read the clue texts", name);
        return VEK_ERR_GENERIC;
    }
    each_dictionary(d, "clues", read_class);
    // The table holds its own key strings and symbols by now, so the dictionary can go.
    object_free(d);
    return VEK_ERR_NONE;
}

/* The shipped clues, in the interfaces folder; no file: no clues. */
void read_shipped_table()
{
    short interfaces = 0;
    t_fileinfo info{};
    // The file is looked for first because read_table posts an error when it can't read; a missing
    // file stays silent this way. Both branches leave s_table non-null.
    if (path_sysnameinpath("interfaces", &interfaces) == 0 && path_fileinfo(kCluesFile, interfaces, &info) == 0)
        read_table(kCluesFile, interfaces);
    else if (!s_table)
        s_table = new std::map<std::string, std::map<std::string, clue>>();
}

/* ---- the preferences ---- */

/* The rectangle of the window while it shows. */
bool shown_rect(t_jclue *x, _rect *r)
{
    // The tests run from left to right, so a null object or view ends them before the view is
    // asked. Callers use the rectangle on true alone and keep their own values otherwise.
    return x && x->view && object_attr_getchar(x->view, VEK_SYM("visible")) &&
           patcherview_get_rect(x->view, r) == VEK_ERR_NONE;
}


t_vek_err rect_get(object *, void *, long *ac, atom **av)
{
    // The stored rectangle is the answer unless a showing window replaces it with its present
    // place.
    double r[4] = {s_rect[0], s_rect[1], s_rect[2], s_rect[3]};
    _rect view;
    if (shown_rect(s_clue, &view))
        r[0] = view.x, r[1] = view.y, r[2] = view.width, r[3] = view.height;
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // A buffer of four atoms or more is filled in place. With a count of 0 and a null pointer, new
    // memory is made, which the caller frees.
    if (*ac < 4 || !*av) {
        *av = (atom *)sysmem_newptr(4 * sizeof(atom));
        if (!*av)
            return VEK_ERR_OUT_OF_MEMORY;
    }
    *ac = 4;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*av + i, r[i]);
    return VEK_ERR_NONE;
}

// Changes the stored rectangle, not an open window. While a window shows, rect_get goes on
// answering with that window's place, and the next layout stores it over the value set here.
t_vek_err rect_set(object *, void *, long ac, atom *av)
{
    if (ac < 4 || !av)
        return VEK_ERR_GENERIC;
    for (int i = 0; i < 4; ++i)
        s_rect[i] = atom_getfloat(av + i);
    // Just width and height have a least value: 10, 10, 20, 20 is stored as 10, 10, 50, 50.
    for (int i = 2; i < 4; ++i)
        if (s_rect[i] < 50)
            s_rect[i] = 50;
    return VEK_ERR_NONE;
}

t_vek_err startup_get(object *, void *, long *ac, atom **av) { return atom_answer_long(ac, av, s_startup); }

t_vek_err startup_set(object *, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    s_startup = atom_getlong(av) != 0;
    return VEK_ERR_NONE;
}

void define_preferences()
{
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0, (method)rect_get,
                       (method)rect_set, PREFERENCES_FLAG_INVISIBLE);
    /* defined with accessors, so a value the settings file gave before the
     * definition is passed on (an option defined by pointer would lose it) */
    preferences_define("cluewindow_startup", "char", "Clue Window at Startup", "onoff", "Clue", 0,
                       (method)startup_get, (method)startup_set, PREFERENCES_FLAG_INVISIBLE);
}

void read_colours()
{
    const struct {
        const char *name;
        _jrgba *colour;
    } named[] = {{"clue_system_background", &s_systembg}, {"clue_user_background", &s_userbg}, {"clue_text", &s_textcolor}};
    // A name that jcolor_getcolor does not answer for keeps the colour set at the top of the file.
    // The "off" colour is read because the call wants it, and is dropped.
    for (const auto &n : named) {
        _jrgba on, off;
        if (jcolor_getcolor(gensym(n.name), &on, &off) == VEK_ERR_NONE)
            *n.colour = on;
    }
}

/* ---- the window's layout ---- */

/* The place of the showing window becomes the default rectangle. */
void keep_place(t_jclue *x)
{
    _rect r;
    if (shown_rect(x, &r))
        s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
}

void layout(t_jclue *x)
{
    _rect view;
    // Done before the early return, so a move or a new size is stored even when the boxes are
    // missing.
    keep_place(x);
    if (!x->view || !x->headline || !x->text || patcherview_get_rect(x->view, &view) != VEK_ERR_NONE)
        return;
    _rect head = {0, 0, view.width, kHeadlineHeight};
    jbox_set_rect_for_view(x->headline, x->view, &head);
    // The height is read back because the box may not keep the 18 it was given. With a headline
    // grown to 36, the text starts at 0 + 36 + 2 = 38.
    jbox_get_rect_for_view(x->headline, x->view, &head); /* a long headline wraps and grows */
    const _rect text = {head.x, head.y + head.height + 2, head.width, view.height};
    jbox_set_rect_for_view(x->text, x->view, &text);
}

void listentoview(t_jclue *x, symbol *, long, atom *)
{
    // Runs from the deferred queue, so things may have changed since jclue_show queued it. The
    // comparison with s_clue comes first, before x is read; the listening flag stops a second
    // queued call from registering again.
    if (x != s_clue || x->listening || !x->patcher)
        return;
    x->view = (object *)jpatcher_get_firstview(x->patcher);
    if (!x->view)
        return;
    // From here on, changes of the view arrive in jclue_notify.
    object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
    x->listening = 1;
    layout(x);
}

// Can be called twice: after the first call the view is null and there is nothing to detach.
void forget_view(t_jclue *x)
{
    if (x->view && x->listening)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    x->listening = 0;
}

/* A hidden view has no place on the screen: the default rectangle keeps
 * where it was while it showed (see keep_place). */
void view_hidden(t_jclue *)
{
    object *v = vek();
    // Windows also hide while the application quits, and that must not count as the user closing
    // this one. Without a vek object the hide counts as a close.
    if (!(v && object_attr_getchar(v, VEK_SYM("quitting"))))
        s_startup = 0;
}

/* ---- the object ---- */

void free_task(t_jclue *x, symbol *, long, atom *) { object_free(x); }

void jclue_notify(t_jclue *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->view) {
        // For "attr_modified" the data is the attribute, which is asked for its name; for other
        // messages the name stays null and the branches on it fall through to the "free" test.
        symbol *name = msg == VEK_SYM("attr_modified") && data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
        if (name == VEK_SYM("rect"))
            layout(x);
        else if (name == VEK_SYM("visible")) {
            if (object_attr_getchar(x->view, VEK_SYM("visible")))
                s_startup = 1;
            else
                view_hidden(x);
        } else if (msg == VEK_SYM("free")) {
            // A view that is freed counts as hidden, so the start-up option goes off here too,
            // unless the application is quitting.
            view_hidden(x);
            forget_view(x);
        }
        return;
    }
    if (msg == VEK_SYM("free") && sender == x->patcher) {
        /* the window was closed: its boxes went with the patcher */
        forget_view(x);
        object_detach_byptr(x, x->patcher);
        // Cleared so that jclue_free, which runs later from the queue, does not free the patcher a
        // second time.
        x->patcher = nullptr;
        x->headline = x->text = nullptr;
        // Cleared at once rather than in the deferred free, so a jclue_show in between makes a new
        // window instead of using this one.
        if (s_clue == x)
            s_clue = nullptr;
        // Deferred because x is still inside its own notify method here.
        defer_low(x, (method)free_task, nullptr, 0, nullptr);
    }
}

void jclue_updatelookandfeel(t_jclue *x)
{
    for (_jbox *b : {x->headline, x->text})
        if (b)
            object_attr_setsym(b, VEK_SYM("fontname"), systemfontsym());
}

long jclue_updatecommand(t_jclue *x, symbol *command, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, command);
}

// Answers with what the box holds, not with the kept text. Without a box or a text field the
// answer is the empty symbol.
t_vek_err box_text(_jbox *b, long *ac, atom **av)
{
    object *tf = b ? (object *)jbox_get_textfield(b) : nullptr;
    return atom_answer_sym(ac, av, tf ? gensym(textfield_gettext(tf)) : VEK_SYM(""));
}

t_vek_err get_headline(t_jclue *x, void *, long *ac, atom **av) { return box_text(x->headline, ac, av); }
t_vek_err get_text(t_jclue *x, void *, long *ac, atom **av) { return box_text(x->text, ac, av); }
// Refuses with an error, so a caller setting "headline" or "text" learns that nothing changed.
t_vek_err set_readonly(t_jclue *, void *, long, atom *) { return VEK_ERR_GENERIC; }

void jclue_free(t_jclue *x)
{
    // The view is let go before the patcher is freed. Otherwise its "free" would come back through
    // jclue_notify and turn the start-up option off, though the window is merely being shut down.
    forget_view(x);
    if (x->patcher) {
        // Detached and cleared first, so that freeing the patcher does not notify the object being
        // freed.
        object_detach_byptr(x, x->patcher);
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
    if (s_clue == x)
        s_clue = nullptr;
}

_jbox *make_textbox(_jpatcher *p, const _rect &r, bool bold)
{
    // The background has alpha 0, so the patcher's colour shows through; jclue_writetext changes
    // that one colour to mark the kind of text. The font name is quoted because it may hold
    // spaces.
    _jbox *b = newobject_sprintf(p,
                                 "@vekclass comment @patching_rect %.6f %.6f %.6f %.6f @fontname \"%s\" \t\t@fontsize "
                                 "12.76%s @bgcolor 1. 1. 1. 0.",
                                 r.x, r.y, r.width, r.height, systemfontname(), bold ? " @fontface 1" : "");
    if (b) {
        const double c[4] = {s_textcolor.red, s_textcolor.green, s_textcolor.blue, s_textcolor.alpha};
        object_attr_setdouble_array(b, VEK_SYM("textcolor"), 4, c);
    }
    return b;
}

/* The old-form window message: "window" with the words given. */
void window_message(_jpatcher *p, std::initializer_list<const char *> words)
{
    // Room for two words, the most that jclue_new passes; a longer list needs a larger array.
    atom a[2];
    long n = 0;
    for (const char *w : words)
        atom_setsym(a + n++, gensym(w));
    typedmess((object *)p, VEK_SYM("window"), n, a);
}

t_jclue *jclue_new()
{
    t_jclue *x = (t_jclue *)object_alloc(s_class);
    if (!x)
        return nullptr;
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p) {
        // The patcher is still null here, so jclue_free has no window to free.
        object_free(x);
        return nullptr;
    }
    x->patcher = p;
    const _rect defrect = {s_rect[0], s_rect[1], s_rect[2], s_rect[3]};
    jpatcher_set_defrect(p, &defrect);
    object_attr_setsym(p, VEK_SYM("title"), gensym(str_tr("Clue")));
    jpatcher_set_bgcolor(p, &s_systembg);
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM(""));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    object_attr_setchar(p, VEK_SYM("cansave"), 0);
    object_attach_byptr_register(x, p, VEK_SYM("nobox"));
    window_message(p, {"flags", "float"}); /* a floating window */
    window_message(p, {"exec"});
    _rect r;
    jpatcher_get_rect(p, &r);
    x->headline = make_textbox(p, {0, 0, r.width, kHeadlineHeight}, true);
    // The top of 20 is the headline's 18 plus the gap of 2 that layout uses. These are starting
    // places; layout sets the final ones once the view is known.
    x->text = make_textbox(p, {0, 20, r.width, r.height - kHeadlineHeight}, false);
    return x;
}

/* A text box draws the text its object holds: the object takes the text
 * and the box's text field (which measures it) follows; a box that is its
 * own object holds it in the field. */
void show_text(_jbox *b, const char *text)
{
    if (!b)
        return;
    object *o = (object *)jbox_get_object(b);
    if (o && o != (object *)b && zgetfn(o, VEK_SYM("settext")))
        object_method(o, VEK_SYM("settext"), (void *)text);
    else
        jbox_settext(b, text);
}

} // namespace

VEK_BEGIN_C

void jclue_initclass(void)
{
    static std::once_flag once;
    // Nothing called in here may come back through jclue_initclass, since call_once can't be
    // entered again for the same flag. That is why the table is read with read_shipped_table and
    // not with jclue_readclues.
    std::call_once(once, [] {
        vekclass *c = class_new("jclue", nullptr, (method)jclue_free, sizeof(t_jclue), nullptr, 0);
        class_addmethod(c, (method)jclue_notify, "notify", ATOM_CANT, 0);
        class_addmethod(c, (method)jclue_updatelookandfeel, "updatelookandfeel", ATOM_CANT, 0);
        class_addmethod(c, (method)jclue_updatecommand, "updatecommand", ATOM_CANT, 0);
        const long readonly = ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER;
        class_addattr(c, attribute_new("headline", VEK_SYM("symbol"), readonly, (method)get_headline, (method)set_readonly));
        class_addattr(c, attribute_new("text", VEK_SYM("symbol"), readonly, (method)get_text, (method)set_readonly));
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
        // jclue_writetext does not run this step, so texts written before it are dropped here.
        s_headline.clear();
        s_text.clear();
        read_shipped_table();
        define_preferences();
        read_colours();
        quittask_install((method)jclue_shutdown, nullptr);
    });
}

void vek_showclue(object *) { jclue_show(); }

void jclue_init(void)
{
    jclue_initclass();
    // The method is added when the vek object exists and does not have it yet, which makes
    // repeated calls harmless.
    if (object *v = vek())
        if (!zgetfn(v, VEK_SYM("showclue")))
            class_addmethod(object_class(v), (method)vek_showclue, "showclue", 0);
}

void jclue_show(void)
{
    jclue_initclass();
    // A hidden window still has its object, so it is shown again; a new one is made when there is
    // none.
    if (!s_clue && !(s_clue = jclue_new()))
        return;
    t_jclue *x = s_clue;
    object *v = vek();
    // Asked before "vis", since showing the clue window may change which window is active. That
    // window is brought back to the front below, so the clue does not cover the user's work.
    object *active = v ? (object *)object_attr_getobj(v, VEK_SYM("activewindow")) : nullptr;
    object_method(x->patcher, VEK_SYM("vis"));
    if (!x->imbedded) {
        jpatcher_patchernotify(x->patcher, VEK_SYM("imbed"));
        x->imbedded = 1;
    }
    if (active && active != x->view && zgetfn(active, VEK_SYM("bringtofront")))
        object_method(active, VEK_SYM("bringtofront"));
    if (object *view = (object *)jpatcher_get_firstview(x->patcher)) {
        object_attr_setobj(view, VEK_SYM("owner"), (object *)x);
        object_attr_setchar(view, VEK_SYM("listwindow"), 0);
    }
    // Until the queued call has run, jclue_writetext below skips the layout; listentoview does it
    // then.
    if (!x->listening)
        defer_low(x, (method)listentoview, nullptr, 0, nullptr);
    jclue_writetext(s_usertext, s_headline.c_str(), s_text.c_str());
    s_startup = 1;
}

void jclue_writetext(long usertext, const char *headline, const char *text)
{
    // Compares addresses, not contents: jclue_show passes the kept strings themselves, and these
    // need no copy. Null is kept as the empty string.
    if (headline != s_headline.c_str())
        s_headline = headline ? headline : "";
    if (text != s_text.c_str())
        s_text = text ? text : "";
    // Other values are reduced to 0 or 1, so 5 is kept as 1; a negative value leaves the kind
    // alone.
    if (usertext >= 0)
        s_usertext = usertext != 0;
    t_jclue *x = s_clue;
    if (!x || !x->patcher)
        return;
    jpatcher_set_bgcolor(x->patcher, s_usertext ? &s_userbg : &s_systembg);
    x->usertext = (char)s_usertext;
    show_text(x->headline, s_headline.c_str());
    show_text(x->text, s_text.c_str());
    // The attributes have no working setter, so observers are told of the new values here.
    object_attr_touch(x, VEK_SYM("headline"));
    object_attr_touch(x, VEK_SYM("text"));
    // A new headline may wrap to another height, which moves the text below it.
    if (x->listening)
        layout(x);
}

void jclue_getmessage(const char *classname, const char *key, const char **headline, const char **text)
{
    jclue_initclass();
    // find rather than the index, so asking for an unknown class adds nothing to the table. A null
    // name is looked up as the empty one.
    auto c = s_table->find(classname ? classname : "");
    if (c == s_table->end())
        return;
    auto e = c->second.find(key ? key : "");
    if (e == c->second.end())
        return;
    if (headline)
        *headline = e->second.headline->name;
    if (text)
        *text = e->second.text->name;
}

void jclue_writemessage(const char *classname, const char *key)
{
    // Starting from null shows whether the clue was found. A clue with an empty headline still
    // counts, as its pointer is not null; an unknown clue leaves the window as it was.
    const char *headline = nullptr, *text = nullptr;
    jclue_getmessage(classname, key, &headline, &text);
    if (headline && text)
        jclue_writetext(0, headline, text);
}

t_vek_err jclue_readclues(const char *name, short path)
{
    // Must come first: a later first run of it would read the shipped clues over the ones read
    // here.
    jclue_initclass();
    return read_table(name, path);
}

// The pointers lead into the kept strings and hold until the next write changes them.
void jclue_getlast(const char **headline, const char **text)
{
    if (headline)
        *headline = s_headline.c_str();
    if (text)
        *text = s_text.c_str();
}

void jclue_clear(void) { jclue_writetext(-1, "", ""); }

object *jclue_get(void) { return (object *)s_clue; }

_jpatcher *jclue_getpatcher(void) { return s_clue ? s_clue->patcher : nullptr; }

void jclue_getboxes(_jbox **headline, _jbox **text)
{
    if (headline)
        *headline = s_clue ? s_clue->headline : nullptr;
    if (text)
        *text = s_clue ? s_clue->text : nullptr;
}

long jclue_startupoption(void) { return s_startup; }

// jclue_free clears s_clue, so a second call does nothing.
void jclue_shutdown(void)
{
    if (s_clue)
        object_free(s_clue);
}

VEK_END_C
