/* The search sidebar (see the header).
 *
 * A panel owns its page patcher and lives exactly as long as it: the
 * patcher's "free" frees the panel. The server is one per process, made by
 * the first panel and freed at quit; panels only attach to it, and hear its
 * "port" changes as attribute notifications.
 *
 * The page is outside input. Its requests count only while the web view
 * shows the local page: any other address makes the handler refuse them
 * and the panel load the local page again. The server is reached with a
 * token made once a run, given to the script with its start arguments and
 * to the page after the port ("port N TOKEN"). */
#include "browser/sidebarsearch/sidebarsearch.h"
#include "browser/refpage/refpage.h"
#include "environment/recent.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/inlet.h"
#include "kernel/logger.h"
#include "kernel/obex.h"
#include "kernel/time/defer.h"
#include "environment/db/vekdb.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/random.h>

namespace {

// gensym gives one symbol per distinct text, so the code below compares selectors and actions by
// pointer instead of with strcmp.
symbol *S(const char *s) { return gensym(s); }

// Found by name along the search path, both when the web view loads it and when page_path() works
// out the address it must have.
const char *const kPage = "q31search.client.html";

// The hidden box that receives what the web view sends out. It acts on the page's requests itself
// and passes load, close and foreign-address events to the attached panel as notifications.
struct t_handler {
    object ob;
    symbol *page;  /* the local page's absolute path; empty: none found */
    char foreign;  /* the web view shows another address: requests are refused */
};

// Listens to the script's two outlets. The owner is a borrowed pointer to the server, whose hidden
// patcher holds this box. It is set after the box is made, so messages are ignored until then.
struct t_serverhandler {
    object ob;
    object *owner;
    void *proxy;
    long inletnum;
};

// Owns its hidden patcher, which contains the script box and its listener. The port must be
// changed through the attribute, not the field, because the attribute's notification is what makes
// the panels tell their pages.
struct t_server {
    object ob;
    _jpatcher *patcher;
    _jbox *script;
    t_atom_long port;
    t_atom_long status;
    symbol *token;
    char asked;    /* the script was told to start: a later panel does not start it again */
};

// Of these objects the panel frees only the patcher. The server and the host live on without it,
// so it merely attaches to them and clears each pointer when that object's "free" arrives. Any
// pointer may be null after a failed step in construction.
struct t_sidebar {
    object ob;
    _jpatcher *patcher;
    object *view;
    _jbox *web;
    t_handler *handler;
    t_server *server;
    object *host;  /* the patcher of the window whose drawer shows the view */
};

vekclass *s_sidebar, *s_handler, *s_server, *s_serverhandler;
// Set only by server_instance() and cleared by server_free(), so after the server is freed the
// next request makes a new one.
t_server *s_instance;

/* ---- the page's hands ---- */

/* Percent escapes decoded; a malformed one stays as it is. */
std::string unescaped(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound needs two characters after the percent sign, so a trailing "%4" is copied as
        // it is. The casts keep bytes above 127 from reaching isxdigit as negative values.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
            std::isxdigit((unsigned char)s[i + 2])) {
            // Both digits have been checked, so stoi cannot throw. "%20" becomes one space, and
            // the loop then steps past all three characters. Decoding is done once: "%2541" gives
            // "%41", not "A".
            out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

/* Whether an address is the local page (its query and fragment aside). */
bool is_local(t_handler *x, const char *address)
{
    // With no page path found, no address counts as local, so the handler refuses requests instead
    // of accepting them from anywhere.
    if (!x->page || !*x->page->name || std::strncmp(address, "file://", 7) != 0)
        return false;
    std::string path(address + 7);
    path = path.substr(0, path.find_first_of("?#"));
    return unescaped(path) == x->page->name;
}

// Sends one symbol to the object bound to the name "vek". When nothing is bound there, or it has
// no such method, the request is dropped silently.
void send_vek(const char *selector, symbol *arg)
{
    object *vek = (object *)S("vek")->thing;
    if (!vek || !zgetfn(vek, S(selector)))
        return;
    atom a;
    atom_setsym(&a, arg);
    typedmess(vek, S(selector), 1, &a);
}

/* Only a name the search path resolves: a path of any kind is refused, as
 * the lookup would follow it wherever it points. */
void openfile(symbol *name)
{
    cpost("searchhandler_openfile: [%s]\n", name->name);
    if (!*name->name || std::strchr(name->name, '/') || std::strchr(name->name, ':'))
        return;
    char file[VEK_PATH_MAX];
    std::snprintf(file, 512, "%s", name->name);
    // The type list limits the lookup to the kinds of file listed there. A name that is not found
    // among them opens nothing.
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, 77, &count);
    short folder = 0;
    t_fourcc type = 0;
    // Zero means found. The lookup fills in the folder and type that the opening call needs along
    // with the name.
    if (locatefile_extended(file, &folder, &type, types, count) == 0)
        recent_openfile(file, folder, type);
}

/* Web addresses only: the desktop would also open local files. */
void openurl(symbol *address)
{
    // The prefix must stand at the very start and in lower case. "file:", "javascript:" or a
    // leading space fails both comparisons, and nothing is sent.
    const char *a = address->name;
    if (std::strncmp(a, "http://", 7) == 0 || std::strncmp(a, "https://", 8) == 0)
        send_vek("launchbrowser", address);
}

// Opens the browser at a fragment built from the name: "foo" gives "package/foo".
void showpackage(symbol *name)
{
    atom args[3];
    std::string fragment = std::string("package/") + name->name;
    atom_setsym(args, S(fragment.c_str()));
    atom_setsym(args + 1, S("pman"));
    atom_setlong(args + 2, 0);
    if (object *b = (object *)object_new_typed(S("nobox"), S("unibrowser"), 3, args))
        object_method(b, S("vis"));
}

// Carries out a page request: the first atom names the action and the next two are its operands.
// Unknown actions match no branch and do nothing.
void handler_list(t_handler *x, symbol *, long argc, atom *argv)
{
    // A missing or non-symbol operand reads as the empty symbol, so the branches below need no
    // null or count checks. "opendoc" alone therefore sends "showdoc" with an empty name.
    auto arg = [&](long i) {
        return i < argc && atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i) : S("");
    };
    if (x->foreign)
        return;
    symbol *action = arg(0), *first = arg(1), *second = arg(2);
    if (action == S("opendoc"))
        send_vek("showdoc", first);
    else if (action == S("openref"))
        classname_openrefpage(first->name);
    else if (action == S("openhelp"))
        classname_openhelp(first->name);
    else if (action == S("openoruref"))
        classname_openrefpage_ex(searchhandler_namespace(first), second->name);
    else if (action == S("openfile"))
        openfile(first);
    else if (action == S("openurl"))
        openurl(first);
    else if (action == S("showpackage"))
        showpackage(first);
}

// Receives the web view's own events, as opposed to the page's requests. Selectors other than
// these two are ignored.
void handler_anything(t_handler *x, symbol *s, long argc, atom *argv)
{
    if (s == S("onloadend")) {
        object_notify(x, S("onloadend"), nullptr);
    } else if (s == S("url") && argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        const bool foreign = !is_local(x, atom_getsym(argv)->name);
        // Stored before the notification goes out, so requests are already refused while the panel
        // reacts by loading the local page. The next "url" message with the local address clears
        // the flag again.
        x->foreign = foreign;
        if (foreign)
            object_notify(x, S("foreignpage"), nullptr);
    }
}

/* The panel's view is the first view of the patcher holding the handler. */
void handler_closesidebar(t_handler *x)
{
    if (x->foreign)
        return;
    void *p = nullptr;
    object_obex_lookup(x, S("#P"), &p);
    object *view = p ? (object *)jpatcher_get_firstview((_jpatcher *)p) : nullptr;
    // A view that knows how to close its sidebar does it itself. Otherwise the panel is notified
    // and closes the drawer through its host.
    if (view && zgetfn(view, S("closesidebar")))
        object_method(view, S("closesidebar"));
    else
        object_notify(x, S("closesidebar"), nullptr);
}

void *handler_new(symbol *, long, atom *)
{
    auto *x = (t_handler *)object_alloc(s_handler);
    // Empty rather than null until make_page() fills it in. Until then is_local() answers false.
    if (x)
        x->page = S("");
    return x;
}

/* ---- the server ---- */

void serverhandler_anything(t_serverhandler *x, symbol *s, long argc, atom *argv)
{
    // Only "port" in the left inlet counts, and only once the server has set itself as owner.
    if (proxy_getinlet(x) != 0 || s != S("port") || argc < 1 || !x->owner)
        return;
    // Set through the attribute so that every attached panel gets "attr_modified" and passes the
    // new port to its page. A float is accepted and converted to an integer; a symbol is ignored.
    if (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT)
        object_attr_setlong(x->owner, S("port"), atom_getlong(argv));
}

// Deliberately empty: it takes the messages that the proxy maps from the second inlet, so they
// have no effect.
void serverhandler_dumpin(t_serverhandler *, symbol *, long, atom *) {}

void *serverhandler_new(symbol *, long, atom *)
{
    auto *x = (t_serverhandler *)object_alloc(s_serverhandler);
    if (!x)
        return nullptr;
    x->proxy = proxy_new(x, 1, &x->inletnum);
    proxy_set_anythingmap(x->proxy, S("dumpin"));
    return x;
}

void serverhandler_free(t_serverhandler *x)
{
    if (x->proxy)
        proxy_delete(x->proxy);
}

/* 128 bits from the kernel's generator, as hex. */
symbol *new_token()
{
    unsigned char bytes[16] = {};
    // A failed or short read yields no token at all. server_new() then gives up rather than run
    // with a weak or partial one.
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes)
        return nullptr;
    // Sixteen bytes make 32 digits plus the terminator. Each snprintf writes two digits and a zero
    // that the next one overwrites, so byte 10 appears as "0a" and the last zero lands in hex[32].
    char hex[33];
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    return S(hex);
}

// Makes a patcher from attribute text, which the caller then owns. The extra text is appended
// directly after the fixed part, so it has to begin with a space or be empty.
_jpatcher *hidden_patcher(const char *extra)
{
    _dictionary *d = dictionary_sprintf("@noedit 1 @presentation 0 @toolbarid \"\"%s", extra);
    if (!d)
        return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    // The dictionary serves only as the constructor's argument, so it is released whether or not a
    // patcher came out.
    object_free(d);
    return p;
}

void *server_new(symbol *, long, atom *)
{
    auto *x = (t_server *)object_alloc(s_server);
    if (!x)
        return nullptr;
    // The port handed to the script at its start and told to pages until the script reports
    // another one.
    x->port = 8080;
    x->token = new_token();
    x->patcher = hidden_patcher("");
    if (!x->patcher || !x->token) {
        // Runs server_free(), which copes with a missing patcher. The instance pointer is not set
        // yet, so a later call to server_instance() tries again.
        object_free(x);
        return nullptr;
    }
    x->script = newobject_sprintf(x->patcher, "@vekclass newobj @text %s", "\"veknode q31search.server.js\"");
    _jbox *handler = newobject_sprintf(x->patcher, "@vekclass newobj @text searchserverhandler");
    if (auto *h = handler ? (t_serverhandler *)jbox_get_object(handler) : nullptr)
        h->owner = (object *)x;
    // Each outlet goes to the inlet of the same number: outlet 0 carries the "port" report, outlet
    // 1 ends in the empty "dumpin".
    if (x->script && handler)
        for (long outlet : {0, 1})
            jpatcher_connectobj(x->patcher, x->script, outlet, handler, outlet, 0, 0, 0);
    return x;
}

// Freeing the patcher takes the script box and the listener with it. The instance pointer is
// cleared only if it is this server, so a half-made one cannot erase another.
void server_free(t_server *x)
{
    if (x->patcher)
        object_free(x->patcher);
    if (s_instance == x)
        s_instance = nullptr;
}

/* At quit: whichever server there is then. */
void server_quit(void *)
{
    if (s_instance)
        object_free(s_instance);
}

// Makes the server on first use and answers null when that fails. The quit task is installed only
// for a server that was made, and looks the instance up again at quit because it may have been
// freed by then.
t_server *server_instance()
{
    if (!s_instance) {
        s_instance = (t_server *)object_new(S("nobox"), S("sidebarsearchserver"));
        if (s_instance)
            quittask_install((method)server_quit, nullptr);
    }
    return s_instance;
}

/* ---- the panel ---- */

void tell_port(t_sidebar *x)
{
    object *web = x->web ? (object *)jbox_get_object(x->web) : nullptr;
    if (!web || !x->server)
        return;
    atom a[2];
    atom_setlong(a, x->server->port);
    atom_setsym(a + 1, x->server->token);
    typedmess(web, S("port"), 2, a);
}

// Runs deferred after the page's load. The web box starts hidden and is shown only now, after it
// has been told the port. The box may be gone by this time, hence the check.
void show_page(t_sidebar *x, symbol *, long, atom *)
{
    if (!x->web)
        return;
    tell_port(x);
    jbox_set_hidden(x->web, 0);
}

void load_page(t_sidebar *x)
{
    if (object *web = x->web ? (object *)jbox_get_object(x->web) : nullptr)
        object_method(web, S("readfile"), S(kPage));
}

/* The local page's absolute path, when the search path has it. */
symbol *page_path()
{
    char name[VEK_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", kPage);
    short folder = 0;
    t_fourcc type = 0;
    char full[VEK_PATH_MAX];
    // No type list here: the page is found by name alone. Either step failing gives the empty
    // symbol, which is_local() treats as no page.
    if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0 || path_toabsolutesystempath(folder, name, full) != 0)
        return S("");
    return S(full);
}

// Builds the hidden patcher with the web view and its handler. It stops at the first part that
// cannot be made, leaving the later pointers null, which the other methods check for.
void make_page(t_sidebar *x)
{
    // The light grey stands in if the lookup leaves the colours unchanged. Only the "on" colour is
    // used.
    _jrgba on = {0.9, 0.9, 0.9, 1}, off = on;
    jcolor_getcolor(S("toolbar_background_active"), &on, &off);
    char extra[128];
    std::snprintf(extra, sizeof extra, " @locked_bgcolor %f %f %f %f", on.red, on.green, on.blue, on.alpha);
    x->patcher = hidden_patcher(extra);
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, S("locked"), 1);
    object_attr_setchar(x->patcher, S("enablehscroll"), 0);
    object_attr_setchar(x->patcher, S("enablevscroll"), 0);
    // Attaching makes the patcher's "free" reach sidebar_notify(), on which the panel's own
    // lifetime depends.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
    x->web = newobject_sprintf(x->patcher, "@vekclass jweb @rendermode 1 @hidden 1");
    if (!x->web)
        return;
    load_page(x);
    _jbox *handler = newobject_sprintf(x->patcher,
                                       "@vekclass newobj @text searchhandler @hidden 1 @patching_position 100 100");
    x->handler = handler ? (t_handler *)jbox_get_object(handler) : nullptr;
    if (!x->handler)
        return;
    // Set before the web view is connected, so the first "url" message to arrive over that
    // connection has a path to be compared with.
    x->handler->page = page_path();
    object_attach_byptr_register(x, x->handler, S("box"));
    jpatcher_connectobj(x->patcher, x->web, 0, handler, 0, 0, 0, 1);
}

void make_view(t_sidebar *x)
{
    /* a second argument: the view makes no window, the drawer shows it */
    atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, S(""));
    x->view = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    if (!x->view)
        return;
    object_attach_byptr_register(x, x->view, S("nobox"));
    object_attr_setobj(x->view, S("owner"), x);
}

void *sidebar_new(symbol *, long, atom *)
{
    auto *x = (t_sidebar *)object_alloc(s_sidebar);
    if (!x)
        return nullptr;
    make_page(x);
    if (x->patcher)
        make_view(x);
    x->server = server_instance();
    // Attached before the script is started below, so a port it reports afterwards reaches this
    // panel.
    if (x->server)
        object_attach_byptr_register(x, x->server, S("nobox"));
    sidebarsearchserver_start();
    return x;
}

// Reached in two ways. Freed directly, the panel still has its patcher and frees it here. Freed
// from sidebar_notify(), the patcher pointer is already null, so the dying patcher is not freed
// twice.
void sidebar_free(t_sidebar *x)
{
    for (object *o : {(object *)x->handler, x->view, (object *)x->server, x->host})
        if (o)
            object_detach_byptr(x, o);
    if (_jpatcher *p = x->patcher) {
        // Detached before it is freed; otherwise its "free" notification would come back and free
        // this panel again. The server is only detached above, as other panels may use it.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

/* The drawer showing the panel closes. */
void close_drawer(t_sidebar *x)
{
    object *root = x->host ? (object *)jpatcher_get_firstview((_jpatcher *)x->host) : nullptr;
    if (root && zgetfn(root, S("closepatcherdrawer")))
        object_method(root, S("closepatcherdrawer"));
}

// All objects the panel is attached to report here, so each branch checks the sender as well as
// the message.
void sidebar_notify(t_sidebar *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The attribute's name is read only for "attr_modified", the one message whose data is treated
    // as an attribute.
    symbol *attr = msg == S("attr_modified") && data ? attr_getname(data) : nullptr;
    if (msg == S("free")) {
        if (sender == x->patcher) {
            object_detach_byptr(x, x->patcher);
            if (x->view)
                object_detach_byptr(x, x->view);
            // These pointers are cleared before the panel frees itself, so sidebar_free() touches
            // only the server and the host. The return matters: x no longer exists after
            // object_free.
            x->patcher = nullptr;
            x->view = nullptr;
            x->web = nullptr;
            x->handler = nullptr;
            object_free(x);
            return;
        }
        if (sender == x->view)
            x->view = nullptr;
        if (sender == x->server)
            x->server = nullptr;
        if (sender == x->handler)
            x->handler = nullptr;
        if (sender == x->host)
            x->host = nullptr;
    } else if (sender == x->view && attr == S("rect")) {
        _rect r = {};
        object_attr_get_rect(x->view, S("rect"), &r);
        // The web box fills the view from its own origin: a view of 300 by 500 at (40, 20) gives
        // the box (0, 0, 300, 500).
        const _rect own = {0, 0, r.width, r.height};
        if (x->web)
            jbox_set_rect_for_view(x->web, x->view, &own);
    } else if (sender == x->server && attr == S("port")) {
        tell_port(x);
    } else if (sender == x->handler && msg == S("onloadend")) {
        defer(x, (method)show_page, nullptr, 0, nullptr);
    } else if (sender == x->view && msg == S("indrawer")) {
        // The old host is let go before the new one is stored. The data may be null, which leaves
        // the panel without a host and makes close_drawer() do nothing.
        if (x->host)
            object_detach_byptr(x, x->host);
        x->host = (object *)data;
        if (x->host)
            object_attach_byptr_register(x, x->host, S("nobox"));
    } else if (sender == x->handler && msg == S("closesidebar")) {
        close_drawer(x);
    } else if (sender == x->handler && msg == S("foreignpage")) {
        load_page(x);
    }
}

/* Editing commands stay with the web view's own text handling. */
long sidebar_updatecommand(t_sidebar *x, symbol *cmd, long *flag)
{
    static const char *const kEditing[] = {"selectall", "cut", "copy", "paste", "clr", "undo", "redo"};
    for (const char *e : kEditing)
        if (cmd == S(e))
            return object_commandenabled(x, cmd);
    if (flag)
        *flag = 1;
    return object_commandenabled(x, cmd);
}

/* "closesidebar" reaching the panel. */
t_vek_err sidebar_closesidebar(t_sidebar *x, symbol *, long, atom *, atom *result)
{
    close_drawer(x);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

long sidebar_enabled(t_sidebar *, symbol *) { return 1; }

} // namespace

VEK_BEGIN_C

void sidebarsearch_initclass(void)
{
    // s_sidebar is assigned last, after all four classes are registered, so a non-null value means
    // that the whole set exists.
    if (s_sidebar)
        return;
    vekclass *c = class_new("searchhandler", (method)handler_new, nullptr, sizeof(t_handler), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)handler_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)handler_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)handler_closesidebar, "closesidebar", 0);
    class_register(S("box"), c);
    s_handler = c;

    c = class_new("searchserverhandler", (method)serverhandler_new, (method)serverhandler_free,
                  sizeof(t_serverhandler), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)serverhandler_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)serverhandler_dumpin, "dumpin", ATOM_GIMME, 0);
    class_register(S("box"), c);
    s_serverhandler = c;

    c = class_new("sidebarsearchserver", (method)server_new, (method)server_free, sizeof(t_server), nullptr, ATOM_GIMME, 0);
    // Bound to the struct field by offset, so the code here can read x->port directly while
    // changes made through the attribute notify clients.
    class_addattr(c, attr_offset_new("port", S("long"), 0, nullptr, nullptr, (long)offsetof(t_server, port)));
    class_addattr(c, attr_offset_new("status", S("long"), 0, nullptr, nullptr, (long)offsetof(t_server, status)));
    class_register(S("nobox"), c);
    s_server = c;

    c = class_new("sidebarsearch", (method)sidebar_new, (method)sidebar_free, sizeof(t_sidebar), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)sidebar_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)sidebar_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addcommand(c, (method)sidebar_closesidebar, (method)sidebar_enabled, nullptr, S("closesidebar"));
    class_register(S("nobox"), c);
    s_sidebar = c;
}

object *sidebarsearch_create_and_make_view(void)
{
    // Registration has to come first, since object_new finds the class by its name.
    sidebarsearch_initclass();
    auto *x = (t_sidebar *)object_new(S("nobox"), S("sidebarsearch"));
    return x ? x->view : nullptr;
}

void sidebarsearchserver_start(void)
{
    t_server *x = server_instance();
    object *script = x && x->script ? (object *)jbox_get_object(x->script) : nullptr;
    // Checks both the script's own "running" state and the flag, because a script that was told to
    // start may not be running yet when the next panel asks.
    if (!script || x->asked || object_attr_getlong(script, S("running")))
        return;
    // Stays empty when the database folder is unknown; the script is started all the same.
    char native[VEK_PATH_MAX] = "";
    symbol *folder = vekdb_getpath();
    if (folder && *folder->name)
        path_nameconform(folder->name, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE);
    atom args[5];
    atom_setsym(args, S(native));
    atom_setlong(args + 1, x->port);
    atom_setsym(args + 2, S("--from-vek"));
    atom_setsym(args + 3, S(""));
    atom_setsym(args + 4, x->token);
    object_attr_setlong(script, S("autostart"), 1);
    // The same five arguments are stored on the script box and sent with the "start" message
    // below. Their order is the script's interface, so the two must stay alike.
    object_attr_setvalueof(script, S("args"), 5, args);
    atom start[6];
    atom_setsym(start, S("start"));
    for (int i = 0; i < 5; ++i)
        start[i + 1] = args[i];
    typedmess(script, S("script"), 6, start);
    // Set only once the message has been sent; the early return above leaves it clear, so a later
    // panel can still start the script.
    x->asked = 1;
}

// Unlike server_instance(), this never makes a server, so asking has no side effect.
object *sidebarsearchserver_get(void) { return (object *)s_instance; }

symbol *searchhandler_namespace(symbol *given)
{
    if (given == S("oruobject_dsp"))
        return S("dsp.oru");
    if (given == S("oruobject_zvl"))
        return S("zvl.oru");
    return given;
}

VEK_END_C
