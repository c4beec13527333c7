/* The web view box "jweb": one browser client shared by every view of its
 * patcher, one browser component per view. The client's events come out of
 * the outlet; the schemes "vekmessage:" and "vek:" reach the outlet and the
 * application object; an on-screen page of an unlocked patcher is hidden
 * behind a grey placeholder naming its url and title. */
#include "web/client/jweb.h"
#include "web/client/cefbrowser.h"
#include "web/client/client.h"
#include "web/client/component.h"
#include "web/client/dispatcher.h"
#include "web/client/engine.h"
#include "web/client/schemes.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "environment/builtinprefs.h"
#include "environment/filedialogs.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/logger.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

vekclass *s_class = nullptr;

// object_alloc() hands out plain memory and runs no constructors, so the vector and the string are
// held by pointer, made in cweb_new and deleted in cweb_free. The box stays first, which lets one
// address serve as object, _jbox and t_cweb.
struct t_cweb {
    _jbox box;
    outlet *out;
    // The page address in the short form that shorten() gives; load_into() expands it again at
    // each load.
    symbol *url;
    symbol *title;
    VekCefClient *client;
    std::vector<CefComponent *> *components;
    // 0 off screen, 1 on screen, 2 off screen with a transparent background, in the order of the
    // attribute's enumvals.
    long rendermode;
    object *owner;
    object *findview;
    std::string *findtext;
    symbol *prefix;
    char patcher_title;
    char findrestart;
    char bindings; /* 0: the page reaches neither the outlet nor the application */
};

// gensym() returns one symbol per text, which is why names in this code are compared as pointers.
symbol *S(const char *s) { return gensym(s); }

// Off screen the page is shown whatever the lock. On screen the lock of the top view decides, so a
// view nested in another patcher follows the outermost one. A null view counts as hidden on
// screen.
bool view_shows_page(t_cweb *x, object *view)
{
    object *top = view ? (object *)patcherview_get_topview(view) : nullptr;
    return x->rendermode != 1 || (top && patcherview_get_locked(top));
}

juce::Component *contained(object *view, t_cweb *x)
{
    juce::Component *c = nullptr;
    if (view)
        object_method(view, S("getcontainedcomponent"), x, &c);
    return c;
}

void apply_visibility(t_cweb *x, object *view)
{
    if (juce::Component *c = contained(view, x))
        c->setVisible(view_shows_page(x, view));
    // paint() asks view_shows_page() too, so the placeholder has to be redrawn when the component
    // appears or goes.
    jbox_redraw(&x->box);
}

/* The folder of the box's top patcher, 0 when it has none. */
short patcher_folder(t_cweb *x)
{
    auto *p = (_jpatcher *)jbox_get_patcher(&x->box);
    _jpatcher *top = p ? jpatcher_get_toppatcher(p) : nullptr;
    return top ? (short)object_attr_getlong(top, S("vol")) : 0;
}

/* A file URL of a page in the patcher's folder or the search path keeps
 * only the file's name; every other URL stays. */
std::string shorten(t_cweb *x, const std::string &url)
{
    if (url.compare(0, 7, "file://") != 0)
        return url;
    const std::string name = cweb_removeescapes(url.substr(7));
    if (name.size() >= VEK_PATH_MAX)
        return url;
    short folder = 0;
    char file[VEK_PATH_MAX] = "";
    if (path_frompathname(name.c_str(), &folder, file) != 0 || !*file)
        return url;
    const short own = patcher_folder(x);
    if ((own && folder == own) || path_insearchpath(folder))
        return std::string("file://") + file;
    return url;
}

/* A short file URL found on the search path becomes its absolute path. */
std::string expand(const std::string &url)
{
    if (url.size() <= 7 || url.compare(0, 7, "file://") != 0 || url[7] == '/')
        return url;
    std::string name = cweb_removeescapes(url.substr(7, 2047));
    if (name.size() >= VEK_PATH_MAX)
        return url;
    char buf[VEK_PATH_MAX];
    std::strcpy(buf, name.c_str());
    short folder = 0;
    t_fourcc type = 0;
    if (locatefile_extended(buf, &folder, &type, nullptr, 0) != 0)
        return url;
    char full[VEK_PATH_MAX], conformed[VEK_PATH_MAX];
    if (path_topathname(folder, buf, full) != 0 || path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return url;
    return std::string("file://") + conformed;
}

void load_into(CefComponent *c, symbol *url)
{
    if (c && url && *url->name)
        c->loadUrl(expand(url->name));
}

// Stores the short form, then loads the page into every component, so the box's views are sent to
// the same address. An empty URL clears the attribute, but load_into() skips it and the pages
// already shown stay.
void doseturl(t_cweb *x, symbol *, long argc, atom *argv)
{
    symbol *given = argc > 0 ? atom_getsym(argv) : S("");
    const std::string result = shorten(x, given->name);
    x->url = S(result.c_str());
    for (CefComponent *c : *x->components)
        load_into(c, x->url);
    jbox_redraw(&x->box);
}

void web_read(t_cweb *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : S(""));
    defer(x, (method)doseturl, nullptr, 1, &a);
}

// The setter stores nothing itself: x->url changes when doseturl() runs through defer. Empty
// values are ignored here, while "read" with an empty name does clear the url.
t_vek_err set_url(t_cweb *x, void *, long argc, atom *argv)
{
    symbol *s = argc > 0 ? atom_getsym(argv) : S("");
    if (s && *s->name)
        web_read(x, s);
    return VEK_ERR_NONE;
}

// Ends in doseturl() by way of the "url" attribute, so the chosen file is shortened and loaded
// like a typed URL. Without a name the file dialog asks for one; if it gives none, nothing
// changes.
void doreadfile(t_cweb *x, symbol *, long argc, atom *argv)
{
    symbol *given = argc > 0 ? atom_getsym(argv) : S("");
    char name[VEK_PATH_MAX] = "";
    if (given && *given->name) {
        std::snprintf(name, sizeof name, "%s", given->name);
    } else {
        short folder = 0;
        t_fourcc type = 0;
        if (open_dialog(name, &folder, &type, nullptr, 0) != 0)
            return;
        char full[VEK_PATH_MAX];
        if (path_topathname(folder, name, full) != 0)
            return;
        std::snprintf(name, sizeof name, "%s", full);
    }
    char url[VEK_PATH_MAX * 3];
    if (!*name || path_tourl(name, url) != 0)
        return;
    object_attr_setsym(x, S("url"), S(url));
}

void readfile(t_cweb *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : S(""));
    defer(x, (method)doreadfile, nullptr, 1, &a);
}

// The navigation method is a template argument, which gives one plain function per command for
// class_addmethod(). Before the browser exists the command is dropped, not kept for later.
template <void (VekCefClient::*fn)()> void nav(t_cweb *x)
{
    if (x->client && x->client->hasBrowser())
        (x->client->*fn)();
}

void executejavascript(t_cweb *x, symbol *code)
{
    if (x->client && x->client->hasBrowser() && code)
        x->client->executeJavaScript(code->name);
}

void dorendermode(t_cweb *x, symbol *, long argc, atom *argv)
{
    x->rendermode = argc > 0 ? (long)atom_getlong(argv) : 0;
    // For off screen and transparent, mode 0 gives (true, false), mode 1 (false, false) and mode 2
    // (true, true).
    if (x->client)
        x->client->setOffscreen(x->rendermode != 1, x->rendermode == 2);
    for (CefComponent *c : *x->components) {
        c->setOffscreen(x->rendermode != 1, x->rendermode == 2);
        if (object *view = c->patcherView())
            apply_visibility(x, view);
    }
}

t_vek_err set_rendermode(t_cweb *x, void *, long argc, atom *argv)
{
    const long mode = argc > 0 ? (long)atom_getlong(argv) : 0;
    if (!x->out) {   // still being made: no component yet
        // cweb_new applies the dictionary before it makes the outlet, so a saved mode lands here
        // and newpatcherview() passes it on later.
        x->rendermode = mode;
    } else if (mode != x->rendermode) {
        atom a;
        atom_setlong(&a, mode);
        defer(x, (method)dorendermode, nullptr, 1, &a);
    }
    return VEK_ERR_NONE;
}

void newpatcherview(t_cweb *x, object *view)
{
    if (!view)
        return;
    veklogger_log(nullptr, VEKLOG_INFO, "cweb_newpatcherview: x=%p patcherview=%p x->s_client=%p\n", (void *)x,
                  (void *)view, (void *)x->client);
    // The client is made with the first view and shared by later ones. incReferenceCount() takes
    // the box's own reference, which cweb_free gives back.
    if (!x->client) {
        x->client = new VekCefClient((object *)x);
        x->client->incReferenceCount();
        x->client->setOffscreen(x->rendermode != 1, x->rendermode == 2);
    }
    auto *c = new CefComponent(x->client, view);
    c->setOffscreen(x->rendermode != 1, x->rendermode == 2);
    // The view must hold the component before apply_visibility(), which finds it by asking the
    // view.
    object_method(view, S("setcontainedcomponent"), x, c);
    x->components->push_back(c);
    apply_visibility(x, view);
    load_into(c, x->url);
    object_attach_byptr_register(x, view, S("nobox"));
}

// The component forgets the box and leaves the list here, because it may not outlive its view; a
// pointer left behind would be used by the next load or by cweb_free.
void freepatcherview(t_cweb *x, object *view)
{
    if (auto *c = dynamic_cast<CefComponent *>(contained(view, x))) {
        c->forgetBox();
        x->components->erase(std::remove(x->components->begin(), x->components->end(), c), x->components->end());
    }
    if (view == x->findview) {
        object_attr_setobj(view, S("findmaster"), nullptr);
        x->findview = nullptr;
    }
    object_detach_byptr(x, view);
}

void patcherview_vis(t_cweb *x, object *view)
{
    apply_visibility(x, view);
    // The first view that becomes visible on screen takes this box as its find target and keeps it
    // until the view or the box is freed.
    if (x->rendermode == 1 && !x->findview && view) {
        object_attr_setobj(view, S("findmaster"), (object *)x);
        x->findview = view;
    }
}

void patcherview_invis(t_cweb *x, object *view)
{
    if (juce::Component *c = contained(view, x))
        c->setVisible(false);
}

// Hears from two kinds of sender attached earlier: the views, whose "locked" swaps page and
// placeholder on screen, and the application object, whose "colortheme" is passed to the page.
// Both notifications still go on to jbox_notify().
void notify(t_cweb *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("attr_modified") && sender && object_classname(sender) == S("patcherview")) {
        if (data && attr_getname(data) == S("locked"))
            apply_visibility(x, (object *)sender);
    }
    if (msg == S("attr_modified") && sender && sender == S("vek")->thing && data && attr_getname(data) == S("colortheme")
        && x->client)
        x->client->pageDispatcher().themeChanged();
    jbox_notify(&x->box, s, msg, sender, data);
}

void paint(t_cweb *x, object *view)
{
    // Nothing is drawn where the page shows. A locked view without a url still gets the
    // placeholder, with "jweb" as its first line.
    if (view_shows_page(x, view) && *x->url->name)
        return;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    const double grey = 0.8666666746139526;
    jgraphics_set_source_rgba(g, grey, grey, grey, 1.0);
    // Leaves one unit free at each edge: a box 320 wide is filled from x 1 to 319.
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_fill(g);
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 10.0);
    const _jrgba bg = {grey, grey, grey, 1.0}, ink = {0, 0, 0, 1};
    const char *lines[2] = {*x->url->name ? x->url->name : "jweb", x->title->name};
    for (int i = 0; i < 2; ++i) {
        t_jtextlayout *layout = jtextlayout_withbgcolor(g, &bg);
        jtextlayout_set(layout, lines[i], font, 0, 10.0 * (i + 1), r.width, 10.0 * (i + 2),
                        (t_jgraphics_text_justification)36, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
        jtextlayout_settextcolor(layout, &ink);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void onloadstart(t_cweb *x) { outlet_anything(x->out, S("onloadstart"), 0, nullptr); }

void onloadend(t_cweb *x, long status)
{
    atom a;
    atom_setlong(&a, status);
    outlet_anything(x->out, S("onloadend"), 1, &a);
    object_notify(x, S("onloadend"), nullptr);
}

// Reports where the browser is now and leaves x->url alone, so following a link does not change
// the url saved with the patcher. The owner is a bare pointer, so it is checked before the call.
void onaddresschange(t_cweb *x, const char *address)
{
    atom a;
    atom_setsym(&a, S(address ? address : ""));
    outlet_anything(x->out, S("url"), 1, &a);
    if (x->owner && object_valid(x->owner))
        object_method(x->owner, S("addresschange"));
}

void dotitlechange(t_cweb *x, symbol *, long argc, atom *argv)
{
    x->title = argc > 0 ? atom_getsym(argv) : S("");
    atom a;
    atom_setsym(&a, x->title);
    outlet_anything(x->out, S("title"), 1, &a);
    auto *p = (_jpatcher *)jbox_get_patcher(&x->box);
    void *first = p ? jpatcher_get_firstview(p) : nullptr;
    if (x->patcher_title && first) {
        // With prefix "Docs" and title "Index" the patcher is called "Docs: Index"; without a
        // prefix, just "Index". The patcher and its first view both get the text.
        std::string t = *x->prefix->name ? std::string(x->prefix->name) + ": " + x->title->name : x->title->name;
        jpatcher_set_title(p, S(t.c_str()));
        object_attr_setsym(first, S("title"), S(t.c_str()));
    }
    jbox_redraw(&x->box);
}

void ontitlechange(t_cweb *x, const char *title)
{
    atom a;
    atom_setsym(&a, S(title ? title : ""));
    defer(x, (method)dotitlechange, nullptr, 1, &a);
}

// Picks the message by the number and type of the values: 1 2 leaves as "list 1 2", a lone 3 as
// "int 3", a lone 0.5 as "float 0.5", and a lone word as a message of that name without arguments.
// A single atom of another type sends nothing.
void dov8outlet(t_cweb *x, symbol *, long argc, atom *argv)
{
    if (argc > 1)
        outlet_anything(x->out, S("list"), argc, argv);
    else if (argc == 1 && atom_gettype(argv) == ATOM_LONG)
        outlet_anything(x->out, S("int"), 1, argv);
    else if (argc == 1 && atom_gettype(argv) == ATOM_FLOAT)
        outlet_anything(x->out, S("float"), 1, argv);
    else if (argc == 1 && atom_gettype(argv) == ATOM_SYM)
        outlet_anything(x->out, atom_getsym(argv), 0, nullptr);
}

// bindings is tested when the page sends, not when the deferred dov8outlet() runs; a call without
// values is dropped.
void v8_outlet(t_cweb *x, long argc, atom *argv)
{
    if (argc > 0 && x->bindings)
        defer(x, (method)dov8outlet, nullptr, argc, argv);
}

void dourlcallback(t_cweb *x, symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return;
    const std::string scheme = atom_getsym(argv)->name, rest = atom_getsym(argv + 1)->name;
    std::vector<atom> atoms;
    std::string why;
    if (!cweb_splitrest(rest, atoms, &why)) {
        object_error((object *)x, "%s: request refused: %s", scheme.c_str(), why.c_str());
        return;
    }
    if (scheme == "vekmessage") {
        outlet_anything(x->out, S("vekmessage"), (long)atoms.size(), atoms.data());
        return;
    }
    object *vek = (object *)S("vek")->thing;
    if (!vek || atoms.empty())
        return;
    // The atoms "open", 1, 2 become a call of the application object's method "open" with two
    // arguments. A first atom that is no symbol gives the empty selector. Schemes other than
    // "vekmessage" all come this way.
    symbol *sel = atom_gettype(&atoms[0]) == ATOM_SYM ? atom_getsym(&atoms[0]) : S("");
    atom result;
    object_method_typed(vek, sel, (long)atoms.size() - 1, atoms.data() + 1, &result);
}

// Turns both strings into symbols, because the deferred call may come when the caller's buffers
// are gone. With bindings at 0 the request ends here.
void vekurlcallback(t_cweb *x, const char *scheme, const char *rest)
{
    if (!scheme || !rest || !x->bindings)
        return;
    atom a[2];
    atom_setsym(a, S(scheme));
    atom_setsym(a + 1, S(rest));
    defer(x, (method)dourlcallback, nullptr, 2, a);
}

void canback(t_cweb *x, char *out)
{
    if (out)
        *out = x->client && x->client->hasBrowser() && x->client->canGoBack();
}

void canforward(t_cweb *x, char *out)
{
    if (out)
        *out = x->client && x->client->hasBrowser() && x->client->canGoForward();
}

// Serves cancut, cancopy, canpaste and canselectall: these commands are offered without asking the
// page.
void can_always(t_cweb *, char *out)
{
    if (out)
        *out = 1;
}

template <vekweb::EditCommand command> void edit(t_cweb *x)
{
    if (x->client)
        x->client->editCommand(command);
}

/* The page took the keys: the toolkit's focus goes to the component (kept
 * where it is already inside it: on screen its socket holds it), and the
 * view becomes active. */
void ongotfocus(t_cweb *x)
{
    if (x->rendermode != 1 || x->components->empty())
        return;
    if (!x->components->front()->hasKeyboardFocus(true))
        x->components->front()->grabKeyboardFocus();
    auto *p = (_jpatcher *)jbox_get_patcher(&x->box);
    auto *first = p ? (object *)jpatcher_get_firstview(p) : nullptr;
    if (first && !object_attr_getlong(first, S("active")))
        object_method(first, S("activate"), (void *)1);
}

/* The find bar is offered in on-screen mode only; its pointer slot gets a
 * non-null mark. */
void *showfind(t_cweb *x, long *out)
{
    if (out)
        *out = x->rendermode == 1;
    return (void *)(t_ptr_int)(x->rendermode == 1);
}

long find_enableselectall(t_cweb *) { return 0; }

// The find commands meet here. Empty text ends the search and marks the next Return as a fresh
// start; otherwise findNext tells a new search (false) from a step to the next or previous match
// (true).
void find(t_cweb *x, bool forward, bool findNext)
{
    if (!x->client)
        return;
    if (x->findtext->empty()) {
        x->client->stopFinding(true);
        x->findrestart = 1;
        return;
    }
    x->client->find(*x->findtext, forward, false, findNext);
}

void findtextchanged(t_cweb *x)
{
    if (!x->findview)
        return;
    char *text = nullptr;
    object_method(x->findview, S("getfindtext"), &text);
    *x->findtext = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    find(x, true, false);
    x->findrestart = 0;
}

void findnextclicked(t_cweb *x) { find(x, true, true); }
void findprevclicked(t_cweb *x) { find(x, false, true); }

// After finddoneclicked() findrestart is 1, so Return calls find() with findNext false and starts
// over; with text to look for, the flag is then 0 and the next Return moves to the following
// match.
void findreturnkeypressed(t_cweb *x)
{
    find(x, true, !x->findrestart);
    x->findrestart = 0;
}

void finddoneclicked(t_cweb *x)
{
    if (!x->findview)
        return;
    object_method(x->findview, S("finddoneclicked"));
    if (x->client && x->client->hasBrowser())
        x->client->stopFinding(true);
    x->findrestart = 1;
}

void nativewindow(t_cweb *x, unsigned long *out)
{
    if (!out)
        return;
    *out = 0;
    auto *p = (_jpatcher *)jbox_get_patcher(&x->box);
    auto *first = p ? (object *)jpatcher_get_firstview(p) : nullptr;
    // Only the patcher's first view is asked; without a component there the answer stays 0.
    if (auto *c = dynamic_cast<CefComponent *>(contained(first, x)))
        *out = c->nativeWindow();
}

// Registered for mousedown and onloadingstatechange, so that these two have a method of their own
// and are not passed to the page by anything().
void nothing(t_cweb *) {}

/* Box messages without a method of their own go to the page: to the vek
 * object's callback bound to the selector, then to the VekAPI handlers. */
void anything(t_cweb *x, symbol *s, long argc, atom *argv)
{
    if (!x->client)
        return;
    x->client->pageDispatcher().onAnything(s, argc, argv);
    x->client->onAnything(s, argc, argv);
}

/* The box's owner calls a global function of the page. */
void send_message(t_cweb *x, long id, symbol *name, long argc, atom *argv)
{
    if (x->client)
        x->client->callPageFunction((int32_t)id, name, argc, argv);
}

void *cweb_new(symbol *, long argc, atom *argv)
{
    // The class is registered even without the helper program, so this is tested for each box;
    // null means that no box is made.
    if (!vek_cef_isavailable()) {
        object_error(nullptr, "cweb: CEF is not available!");
        return nullptr;
    }
    vek_cef_startup();
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_cweb *)object_alloc(s_class);
    if (!x)
        return nullptr;
    veklogger_log(nullptr, VEKLOG_INFO, "cweb_new: x=%p\n", (void *)x);
    // These fields are set before jbox_new() because its failure path frees the object, and
    // cweb_free then deletes these two and reads client and findview.
    x->components = new std::vector<CefComponent *>();
    x->findtext = new std::string();
    x->url = x->title = x->prefix = S("");
    x->patcher_title = 0;
    x->client = nullptr;
    x->owner = x->findview = nullptr;
    x->findrestart = 1;
    x->bindings = 1;
    if (jbox_new(&x->box, 0x143, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Comes after the defaults so that saved attributes replace them, and before outlet_new() so
    // that set_rendermode() still sees the box as being made.
    attr_dictionary_process(x, d);
    x->out = outlet_new(x, nullptr);
    // The link over which notify() learns of colour theme changes; cweb_free undoes it.
    if (object *vek = (object *)S("vek")->thing)
        object_attach_byptr_register(x, vek, S("nobox"));
    jbox_ready(&x->box);
    return x;
}

void cweb_free(t_cweb *x)
{
    veklogger_log(nullptr, VEKLOG_INFO, "cweb_free: x=%p\n", (void *)x);
    if (object *vek = (object *)S("vek")->thing)
        object_detach_byptr(x, vek);
    if (x->client) {
        // Other holders can keep the client alive after the box drops its reference, so it is
        // closed and made to forget its owner first; a late browser event must not reach a freed
        // box.
        x->client->closeBrowser();
        x->client->clearOwner();
        x->client->decReferenceCount();
        x->client = nullptr;
    }
    if (x->components) {
        // The components sit in views that may still be open, so they are told to drop the box and
        // only the list is deleted.
        for (CefComponent *c : *x->components)
            c->forgetBox();
        delete x->components;
    }
    // Otherwise the view would keep a freed object as its findmaster.
    if (x->findview)
        object_attr_setobj(x->findview, S("findmaster"), nullptr);
    delete x->findtext;
    jbox_free(&x->box);
}


} // namespace

std::vector<CefComponent *> cweb_components(object *box)
{
    // The class name is checked before the cast, so null or an object of another class gives an
    // empty list. The result is a copy of the list; the components themselves stay with their
    // views.
    if (!box || object_classname(box) != S("jweb"))
        return {};
    return *((t_cweb *)box)->components;
}

VEK_BEGIN_C

void cweb_initclass(void)
{
    if (s_class)
        return;
    // cweb_new calls this again, and a second start returns at once. The result is not used here,
    // so the class is registered even when the helper cannot be run.
    vek_cef_startup();
    vekclass *c = class_new("jweb", (method)cweb_new, (method)cweb_free, sizeof(t_cweb), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x100000);
    class_attr_addattr_parse(c, "patching_rect", "default", S("atom"), 0, "0. 0. 320. 240.");
    class_attr_addattr_parse(c, "ignoreclick", "invisible", S("long"), 0, "1");

    class_addattr(c, attr_offset_new("url", S("symbol"), 0, nullptr, (method)set_url, (long)offsetof(t_cweb, url)));
    class_attr_addattr_parse(c, "url", "label", S("symbol"), 0, "\"Initial URL\"");
    class_attr_addattr_parse(c, "url", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "url", "basic", S("long"), 0, "1");
    // Without a setter the value is written straight at the offset, so the attribute's type has to
    // match the field: "char" for a char.
    class_addattr(c, attr_offset_new("patcher_title", S("char"), 0, nullptr, nullptr, (long)offsetof(t_cweb, patcher_title)));
    class_attr_addattr_parse(c, "patcher_title", "invisible", S("long"), 0, "1");
    class_addattr(c, attr_offset_new("patcher_title_prefix", S("symbol"), 0, nullptr, nullptr, (long)offsetof(t_cweb, prefix)));
    class_attr_addattr_parse(c, "patcher_title_prefix", "invisible", S("long"), 0, "1");
    class_addattr(c, attr_offset_new("rendermode", S("long"), 0, nullptr, (method)set_rendermode,
                                     (long)offsetof(t_cweb, rendermode)));
    class_attr_addattr_parse(c, "rendermode", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "rendermode", "style", S("symbol"), 0, "enumindex");
    class_attr_addattr_parse(c, "rendermode", "enumvals", S("atom"), 0,
                             "Offscreen Onscreen \"Offscreen with Transparent Background\"");
    class_addattr(c, attr_offset_new("bindings", S("char"), 0, nullptr, nullptr, (long)offsetof(t_cweb, bindings)));
    class_attr_addattr_parse(c, "bindings", "invisible", S("long"), 0, "1");
    class_addattr(c, attr_offset_new("owner", S("object"), 0x300, nullptr, nullptr, (long)offsetof(t_cweb, owner)));

    // ATOM_DEFSYM makes the argument optional; a bare "readfile" arrives with an empty symbol and
    // opens the dialog.
    class_addmethod(c, (method)web_read, "read", ATOM_DEFSYM, 0L);
    class_addmethod(c, (method)readfile, "readfile", ATOM_DEFSYM, 0L);
    class_addmethod(c, (method)nav<&VekCefClient::goBack>, "back", 0L);
    class_addmethod(c, (method)nav<&VekCefClient::goForward>, "forward", 0L);
    class_addmethod(c, (method)nav<&VekCefClient::reload>, "reload", 0L);
    class_addmethod(c, (method)executejavascript, "executejavascript", ATOM_SYM, 0L);
    // ATOM_CANT marks methods that take raw C arguments and are called from code; a message typed
    // in a patcher does not reach them.
    class_addmethod(c, (method)notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)patcherview_vis, "patcherview_vis", ATOM_CANT, 0L);
    class_addmethod(c, (method)patcherview_invis, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(c, (method)newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)nativewindow, "nativewindow", ATOM_CANT, 0L);
    class_addmethod(c, (method)nothing, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)nothing, "onloadingstatechange", ATOM_CANT, 0L);
    class_addmethod(c, (method)onloadstart, "onloadstart", ATOM_CANT, 0L);
    class_addmethod(c, (method)onloadend, "onloadend", ATOM_CANT, 0L);
    class_addmethod(c, (method)onaddresschange, "onaddresschange", ATOM_CANT, 0L);
    class_addmethod(c, (method)ontitlechange, "ontitlechange", ATOM_CANT, 0L);
    class_addmethod(c, (method)ongotfocus, "ongotfocus", ATOM_CANT, 0L);
    class_addmethod(c, (method)canback, "canback", ATOM_CANT, 0L);
    class_addmethod(c, (method)canforward, "canforward", ATOM_CANT, 0L);
    for (const char *name : {"cancut", "cancopy", "canpaste", "canselectall"})
        class_addmethod(c, (method)can_always, name, ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Cut>, "bcut", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Copy>, "bcopy", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Paste>, "bpaste", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Delete>, "bclear", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Undo>, "bundo", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::Redo>, "bredo", ATOM_CANT, 0L);
    class_addmethod(c, (method)edit<vekweb::EditCommand::SelectAll>, "selectall", ATOM_CANT, 0L);
    class_addmethod(c, (method)v8_outlet, "v8_outlet", ATOM_CANT, 0L);
    class_addmethod(c, (method)anything, "anything", ATOM_GIMME, 0L);
    class_addmethod(c, (method)send_message, "send_message", ATOM_CANT, 0L);
    class_addmethod(c, (method)vekurlcallback, "vekurlcallback", ATOM_CANT, 0L);
    class_addmethod(c, (method)showfind, "showfind", ATOM_CANT, 0L);
    class_addmethod(c, (method)findnextclicked, "findnextclicked", ATOM_CANT, 0L);
    class_addmethod(c, (method)findprevclicked, "findprevclicked", ATOM_CANT, 0L);
    class_addmethod(c, (method)findtextchanged, "findtextchanged", ATOM_CANT, 0L);
    class_addmethod(c, (method)findreturnkeypressed, "findreturnkeypressed", ATOM_CANT, 0L);
    class_addmethod(c, (method)finddoneclicked, "finddoneclicked", ATOM_CANT, 0L);
    class_addmethod(c, (method)find_enableselectall, "find_enableselectall", ATOM_CANT, 0L);
    class_register(S("box"), c);
    s_class = c;
    vekcefbrowser_initclass();
}

VEK_END_C
