/* print, its per-inlet name records (printobj) and error, with the
 * process-wide list of error listeners.
 *
 * A print line leaves through the printobj of the inlet it came in at, so
 * the console and the default output find the line's name by asking that
 * record "postname". Error lines come back through error_dispatch on the
 * posting thread; a per-thread flag keeps a line posted while listeners are
 * being served (an error feeding a print at level "Error") from being
 * dispatched again, which would otherwise recurse without end. */
#include "objects/common.h"
#include "kernel/data/arrayreg.h"
#include "kernel/data/stringreg.h"
#include "kernel/time/clock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>


namespace {

using namespace vekobj;

// Turns messages into console lines and carries error lines back to the objects that asked for
// them. The print methods build a text, and print_post puts the time in front and posts it from
// the inlet's record; a registered dictionary, array or string is posted by its own kernel call
// instead, with the same record and level. For errors, error_dispatch parses a posted line into
// atoms and calls "error" on the subscribed listeners, among them the error box, which passes the
// atoms out of its outlet.
struct t_print;

struct printobj {
    object ob;
    t_print *owner;
    // Kept as an atom, so a creation argument such as 3 can be a name; atom_namesym makes the
    // symbol 3 of it when asked.
    atom name;
    void *popup;
};

struct t_print {
    object ob;
    printobj **names;
    long count;
    long inletnum;          /* written by the proxies */
    char popup;
    char time;
    char deltatime;
    char bettersymquotes;
    // Time in ms of the last post made with time or deltatime on; other posts leave it alone.
    double lasttime;
    long floatprecision;    /* 0 regular, 1 low, 2 high */
    long level;             /* 0 Print, 1 Warn, 2 Error, 3 Bug */
};

struct t_error {
    object ob;
    outlet *out;
    // Remembers that error_set has subscribed, so turning on twice adds one entry to the
    // listeners.
    long listening;
};

vekclass *s_print_class, *s_printobj_class, *s_error_class;

/* ---- name records ---- */

symbol *atom_namesym(const atom *a)
{
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    char buf[128];
    char *p = buf;
    long size = sizeof buf;
    atom_gettext(1, a, &size, &p, 0);
    return gensym(buf);
}

void *printobj_new(t_print *owner, const atom *name)
{
    printobj *x = (printobj *)object_alloc(s_printobj_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    if (name)
        x->name = *name;
    else
        atom_setsym(&x->name, VEK_SYM("print"));
    return x;
}

void printobj_free(printobj *x)
{
    if (x->popup)
        vekcore_popup_free(x->popup);
}

symbol *printobj_postname(printobj *x, symbol **out)
{
    symbol *s = atom_namesym(&x->name);
    if (out)
        *out = s;
    return s;
}

void *printobj_postreference(printobj *x)
{
    return x->owner;
}

// Answers a menu of one item in a new block that this code keeps no pointer to; when the
// allocation fails, the count is 0.
void printobj_enumerate(printobj *, long *count, symbol ***items)
{
    if (!count || !items)
        return;
    *items = (symbol **)sysmem_newptr(sizeof(symbol *));
    *count = *items ? 1 : 0;
    if (*items)
        (*items)[0] = gensym_tr("Show Output");
}

void printobj_itemchosen(printobj *x, long)
{
    vekcore_vekwindow_showoutput((object *)x->owner);
}

/* ---- text of a message ---- */

bool has_blank(const char *s)
{
    for (; *s; s++)
        if (*s == ' ' || (*s >= 9 && *s <= 13))
            return true;
    return false;
}

bool is_quoted(const char *s)
{
    size_t n = std::strlen(s);
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    return n > 1 && s[0] == '"' && s[n - 1] == '"';
}

long gettext_flags(const t_print *x)
{
    long flags = ATOM_GETTEXT_RAWQUOTE;
    if (x->floatprecision == 1)
        flags |= ATOM_GETTEXT_PRECISION2;
    else if (x->floatprecision == 2)
        flags |= ATOM_GETTEXT_PRECISION12;
    return flags;
}

/* Atoms as the console shows them: nothing escaped, symbols with blanks (and
 * with the clearer quotes, symbols that read as numbers) in double quotes. */
void append_atoms(const t_print *x, long argc, const atom *argv, std::string &out)
{
    long flags = gettext_flags(x);
    for (long i = 0; i < argc; i++) {
        if (i)
            out += ' ';
        const atom *a = argv + i;
        if (a->a_type == ATOM_SYM) {
            const char *s = a->a_w.w_sym->name;
            // A name already in quotes gets no second pair. Otherwise a b is quoted for its blank,
            // while the symbol 12 is quoted only with bettersymquotes on, which tells it from the
            // number 12.
            bool quote = !is_quoted(s) && (has_blank(s) || (x->bettersymquotes && text_is_numeric(s)));
            if (quote)
                out += '"';
            out += s;
            if (quote)
                out += '"';
            continue;
        }
        // With a null pointer and size 0, atom_gettext answers a block of its own, which has to be
        // freed on each pass that gets here.
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(1, a, &size, &text, flags) == VEK_ERR_NONE && text)
            out += text;
        sysmem_freeptr(text);
    }
}

std::string message_text(const t_print *x, symbol *sel, long argc, const atom *argv)
{
    std::string line;
    // A null or empty selector adds nothing, which is how lists and floats print as their atoms
    // alone.
    if (sel && *sel->name) {
        /* the kernel's quoting bounds its result to its 2048-byte buffer,
         * so an over-long selector is cut there */
        char quoted[2048];
        bool numeric = x->bettersymquotes && text_is_numeric(sel->name);
        quotestring_copy(sel->name, quoted, numeric, x->bettersymquotes);
        line = quoted;
    }
    if (argc > 0) {
        if (!line.empty())
            line += ' ';
        append_atoms(x, argc, argv, line);
    }
    return line;
}

/* ---- posting ---- */

long level_kind(long level)
{
    switch (level) {
    case 1: return POST_KIND_WARNING;
    case 2: return POST_KIND_ERROR;
    case 3: return POST_KIND_BUG;
    default: return POST_KIND_POST;
    }
}

printobj *inlet_record(t_print *x)
{
    long n = proxy_getinlet(x);
    // An inlet number out of range falls back to record 0, which exists because count is at least
    // 1.
    return x->names[n >= 0 && n < x->count ? n : 0];
}

void show_popup(t_print *x, printobj *rec, const std::string &text)
{
    if (!x->popup || !rec->popup)
        return;
    symbol *name = atom_namesym(&rec->name);
    // With several inlets the popup has to tell which one spoke: 12 at an inlet named left shows
    // as left: 12, but as plain 12 on a print with one inlet.
    if (x->count > 1 && *name->name)
        vekcore_popup_show(rec->popup, (object *)x, (std::string(name->name) + ": " + text).c_str());
    else
        vekcore_popup_show(rec->popup, (object *)x, text.c_str());
}

void print_post(t_print *x, const std::string &text)
{
    printobj *rec = inlet_record(x);
    std::string line;
    if (x->time || x->deltatime) {
        double now = 0;
        clock_getftime(&now);
        char prefix[128];
        // With now 1500 and lasttime 1200, both switches on give 1500.0 ms 300.0 ms, time alone
        // gives 1500.0 ms and deltatime alone 300.0 ms.
        if (x->time && x->deltatime)
            std::snprintf(prefix, sizeof prefix, "%.1f ms %.1f ms - ", now, now - x->lasttime);
        else
            std::snprintf(prefix, sizeof prefix, "%.1f ms - ", x->time ? now : now - x->lasttime);
        x->lasttime = now;
        line = prefix;
    }
    line += text;
    object_poststring_flags(rec, level_kind(x->level), 7, line.c_str());
    // The popup gets the text without the time prefix.
    show_popup(x, rec, text);
}

void print_bang(t_print *x)
{
    print_post(x, "bang");
}

void print_int(t_print *x, t_atom_long n)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%lld", (long long)n);
    print_post(x, buf);
}

void print_float(t_print *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    // Going through an atom makes floatprecision apply to a lone float as it does in a list.
    print_post(x, message_text(x, nullptr, 1, &a));
}

void print_list(t_print *x, symbol *, long argc, atom *argv)
{
    print_post(x, message_text(x, nullptr, argc, argv));
}

void print_anything(t_print *x, symbol *sel, long argc, atom *argv)
{
    print_post(x, message_text(x, sel, argc, argv));
}

/* Cuts text to fit `room` bytes with the marker at its end. */
void append_cut(std::string &popup, const std::string &text, const char *closer, const char *marker, size_t room)
{
    if (popup.size() + text.size() + std::strlen(closer) <= room) {
        popup += text;
        popup += closer;
        return;
    }
    // The comparison comes before the subtraction because size_t would wrap below zero. With room
    // 511, 20 bytes in popup and a marker of 4, keep is 487 and the result is 511 bytes; with no
    // room left, just the marker is added.
    size_t keep = room > popup.size() + std::strlen(marker) ? room - popup.size() - std::strlen(marker) : 0;
    popup += text.substr(0, keep);
    popup += marker;
}

/* "dictionary", "array" and "string" naming a registered object post its
 * contents; anything else prints as an ordinary message. */
void print_objmessage(t_print *x, symbol *sel, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return print_anything(x, sel, argc, argv);
    symbol *name = argv[0].a_w.w_sym;
    if (!std::strncmp(name->name, "obj:", 4)) {
        // With further atoms the name takes the selector's place: dictionary obj:x 1 2 prints as
        // obj:x 1 2.
        if (argc >= 2)
            return print_anything(x, name, argc - 1, argv + 1);
        symbol *ns = nullptr, *found = nullptr;
        void *o = nullptr;
        if (reg_object_singlesym_split_resolve(name, &ns, &found, &o) != VEK_ERR_NONE || !found)
            return print_anything(x, sel, argc, argv);
        name = found;
    } else if (argc >= 2) {
        return print_anything(x, sel, argc, argv);
    }
    printobj *rec = inlet_record(x);
    long kind = level_kind(x->level);
    constexpr size_t room = 511;
    std::string popup = std::string(sel->name) + " " + name->name;
    if (popup.size() > room)
        popup.resize(room);
    if (sel == VEK_SYM("dictionary")) {
        // The lookup retains what it finds, so each branch releases it before returning. When
        // nothing is registered under the name, control falls through to the ordinary print at the
        // end.
        if (_dictionary *d = dictobj_findregistered_retain(name)) {
            object_postdictionary(rec, d, kind);
            dictobj_release(d);
            show_popup(x, rec, popup);
            return;
        }
    } else if (sel == VEK_SYM("array")) {
        if (_atomarray *a = arrayobj_findregistered_retain(name)) {
            object_postatomarray(rec, a, kind);
            if (x->popup) {
                t_handle h = nullptr;
                object_method(a, VEK_SYM("serializeblob"), &h);
                popup += " = ";
                append_cut(popup, h && *h ? *h : "", "", "... ]", room);
                if (h)
                    sysmem_freehandle(h);
            }
            arrayobj_release(a);
            show_popup(x, rec, popup);
            return;
        }
    } else if (sel == VEK_SYM("string")) {
        if (_string *s = stringobj_findregistered_retain(name)) {
            object_poststringobj(rec, s, kind);
            if (x->popup) {
                // The pointer is read before the string is released below, as the text may go with
                // it.
                const char *text = string_getptr(s);
                popup += " = \"";
                append_cut(popup, text ? text : "", "\"", "... ", room);
            }
            stringobj_release(s);
            show_popup(x, rec, popup);
            return;
        }
    }
    print_anything(x, sel, argc, argv);
}

void print_dblclick(t_print *)
{
    vekcore_vekwindowcontroller_showstandalone();
}

void print_assist(t_print *x, void *, long kind, long index, char *text)
{
    if (kind != ASSIST_INLET) {
        if (text)
            text[0] = 0;
        return;
    }
    const atom *name = index >= 0 && index < x->count ? &x->names[index]->name : nullptr;
    if (name && name->a_type == ATOM_SYM && name->a_w.w_sym != VEK_SYM("print"))
        assist(text, str_tr(" Anything to be Printed in Vek Window (%s)"), name->a_w.w_sym->name);
    else
        assist(text, "%s", str_tr(" Anything to be Printed in Vek Window"));
}

symbol *print_postname(t_print *x, symbol **out)
{
    return printobj_postname(x->names[0], out);
}

t_vek_err print_popup_set(t_print *x, void *, long argc, atom *argv)
{
    char on = argc > 0 && atom_getlong(argv) != 0;
    // An unchanged value returns early; otherwise the loop goes through all records, so that the
    // flag and the windows change together.
    if (on == x->popup)
        return VEK_ERR_NONE;
    for (long i = 0; i < x->count; i++) {
        printobj *rec = x->names[i];
        if (on && !rec->popup)
            rec->popup = vekcore_popup_new();
        else if (!on && rec->popup) {
            vekcore_popup_free(rec->popup);
            rec->popup = nullptr;
        }
    }
    x->popup = on;
    return VEK_ERR_NONE;
}

void *print_new(symbol *, long argc, atom *argv)
{
    t_print *x = (t_print *)object_alloc(s_print_class);
    if (!x)
        return nullptr;
    // The first n arguments name the inlets and the rest is left to attr_args_process. The names
    // foo bar make two inlets; with no name there is one inlet, whose record is called print.
    long n = attr_args_offset((short)argc, argv);
    x->count = n > 0 ? n : 1;
    x->names = (printobj **)sysmem_newptrclear(x->count * (long)sizeof(printobj *));
    if (!x->names) {
        object_free(x);
        return nullptr;
    }
    void *patcher = nullptr;
    object_obex_lookup(x, VEK_SYM("#P"), &patcher);
    for (long i = 0; i < x->count; i++) {
        x->names[i] = (printobj *)printobj_new(x, n > 0 ? argv + i : nullptr);
        // print_free copes with this half-built state: the array was cleared, so entries not yet
        // made are null and skipped.
        if (!x->names[i]) {
            object_free(x);
            return nullptr;
        }
        if (patcher)
            object_obex_storeflags(x->names[i], VEK_SYM("#P"), patcher, OBEX_STORE_REFERENCE);
    }
    for (long i = x->count - 1; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    // Runs after the records exist, because the popup setter walks names.
    attr_args_process(x, (short)argc, argv);
    return x;
}

void print_free(t_print *x)
{
    for (long i = 0; x->names && i < x->count; i++)
        if (x->names[i])
            object_free(x->names[i]);
    sysmem_freeptr(x->names);
}

/* ---- error listeners ---- */

std::atomic<_linklist *> s_listeners{nullptr};
// Guards the making of the list; once it is published, readers take the pointer without the lock.
std::mutex s_listeners_mutex;

/* Made on first subscription and never freed; making it installs the
 * default output's error dispatch. */
_linklist *listener_list(bool create)
{
    // Pairs with the release store below, so a thread that sees the pointer also sees the list
    // with its flags set.
    _linklist *l = s_listeners.load(std::memory_order_acquire);
    if (l || !create)
        return l;
    std::lock_guard<std::mutex> guard(s_listeners_mutex);
    // Looked at again under the lock: another thread may have made the list since the first load,
    // and a second list would hide its listeners.
    l = s_listeners.load(std::memory_order_relaxed);
    if (!l) {
        l = linklist_new();
        linklist_flags(l, LINKLIST_FLAG_REFERENCE);
        s_listeners.store(l, std::memory_order_release);
        post_seterrordispatch(error_dispatch);
    }
    return l;
}

// One flag per thread, so a line posted on another thread meanwhile is still dispatched.
thread_local bool t_dispatching;

// linklist_funall hands its callback a single pointer, so the atoms and their count travel
// together in this. The atoms are borrowed for the length of that call.
struct dispatch_call {
    long argc;
    atom *argv;
};

void dispatch_one(void *listener, void *arg)
{
    dispatch_call *call = (dispatch_call *)arg;
    object_method_typed(listener, VEK_SYM("error"), call->argc, call->argv, nullptr);
}

void error_set(t_error *x, t_atom_long on)
{
    if (on && !x->listening) {
        error_subscribe(x);
        x->listening = 1;
    } else if (!on && x->listening) {
        error_unsubscribe(x);
        x->listening = 0;
    }
}

void error_float(t_error *x, double f)
{
    // The cast cuts toward zero, so 0.5 turns listening off.
    error_set(x, (t_atom_long)f);
}

void error_error(t_error *x, symbol *, long argc, atom *argv)
{
    outlet_anything(x->out, VEK_SYM("error"), argc, argv);
}

void error_assist(t_error *, void *, long kind, long, char *text)
{
    assist(text, "%s", kind == ASSIST_INLET ? " 1 Turns Error Listening On, 0 Turns It Off" : " Error Message Output");
}

void *error_new(t_atom_long on)
{
    t_error *x = (t_error *)object_alloc(s_error_class);
    if (!x)
        return nullptr;
    // The outlet comes before subscribing, since a line posted on another thread may reach
    // error_error at once.
    x->out = outlet_new(x, nullptr);
    error_set(x, on);
    return x;
}

void error_free(t_error *x)
{
    // Leaves the listeners first, so the list does not keep a pointer to a freed object.
    error_set(x, 0);
}

} // namespace

VEK_BEGIN_C

t_atom_long error_subscribe(void *o)
{
    return o ? linklist_append(listener_list(true), o) : -1;
}

t_vek_err error_unsubscribe(void *o)
{
    // Passing false means that an unsubscribe with no earlier subscriber fails without making a
    // list or installing the dispatch.
    _linklist *l = listener_list(false);
    return l && o && linklist_chuckobject(l, o) == 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

void error_dispatch(object *o, symbol *name, const char *text)
{
    _linklist *l = listener_list(false);
    if (!l || t_dispatching || !linklist_getsize(l))
        return;
    // No return may come between here and the reset at the end, or this thread would dispatch no
    // further error line.
    t_dispatching = true;
    long parsed = 0;
    atom *parsedv = nullptr;
    // A line that cannot be parsed still reaches the listeners, with the lead atom alone if there
    // is one.
    if (text && text_toatoms(text, &parsed, &parsedv) != VEK_ERR_NONE)
        parsed = 0;
    long lead = o ? 1 : 0;
    if (atom *argv = (atom *)sysmem_newptrclear((parsed + lead + 1) * (long)sizeof(atom))) {
        if (lead) {
            // With the name dict and the text no key, the listeners get three atoms: dict:, no and
            // key. Without an object there is no lead atom and name goes unused.
            std::string head = std::string(name ? name->name : "") + ":";
            atom_setsym(argv, gensym(head.c_str()));
        }
        if (parsedv)
            atom_copy(parsed, parsedv, argv + lead);
        dispatch_call call = {parsed + lead, argv};
        linklist_funall(l, dispatch_one, &call);
        // The block goes once the listeners have been called, so a listener must copy what it
        // wants to keep.
        sysmem_freeptr(argv);
    }
    sysmem_freeptr(parsedv);
    t_dispatching = false;
}

void print_initclass(void)
{
    if (s_print_class)
        return;
    // The record class comes first because print_new allocates its records from it.
    s_printobj_class = class_new("printobj", (method)printobj_new, (method)printobj_free, sizeof(printobj), nullptr,
                                 ATOM_CANT, 0);
    class_addmethod(s_printobj_class, (method)printobj_postname, "postname", ATOM_CANT, 0);
    class_addmethod(s_printobj_class, (method)printobj_postreference, "postreference", ATOM_CANT, 0);
    class_addmethod(s_printobj_class, (method)printobj_enumerate, "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(s_printobj_class, (method)printobj_itemchosen, "objectspecific_itemchosen", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_printobj_class);

    vekclass *c = class_new("print", (method)print_new, (method)print_free, sizeof(t_print), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)print_bang, "bang", 0);
    class_addmethod(c, (method)print_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)print_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)print_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)print_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)print_objmessage, "dictionary", ATOM_GIMME, 0);
    class_addmethod(c, (method)print_objmessage, "array", ATOM_GIMME, 0);
    class_addmethod(c, (method)print_objmessage, "string", ATOM_GIMME, 0);
    class_addmethod(c, (method)print_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)print_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)print_postname, "postname", ATOM_CANT, 0);

    _attr *popup = declare_attr(c, "popup", "char", offsetof(t_print, popup), "Popup When Message Received", "onoff",
                                "Behavior", true);
    // Writing the char alone would leave the popup windows unmade or unfreed, hence a setter of
    // its own.
    object_method(popup, VEK_SYM("setmethod"), VEK_SYM("set"), (method)print_popup_set);
    declare_attr(c, "time", "char", offsetof(t_print, time), "Print Message Time", "onoff", "Behavior", true);
    declare_attr(c, "deltatime", "char", offsetof(t_print, deltatime), "Print Time Between Messages", "onoff",
                 "Behavior", true);
    declare_attr(c, "floatprecision", "long", offsetof(t_print, floatprecision), "Float Precision", "enumindex",
                 "Behavior", true);
    atom vals[4];
    const char *precisions[] = {"regular", "low", "high"};
    // The position in this array is the value stored: low is 1 and high is 2, as gettext_flags
    // tests them.
    for (int i = 0; i < 3; i++)
        atom_setsym(vals + i, gensym_tr(precisions[i]));
    class_attr_addattr_atoms(c, "floatprecision", "enumvals", VEK_SYM("atom"), 0, 3, vals);
    declare_attr(c, "level", "long", offsetof(t_print, level), "Alert Level", "enumindex", "Behavior", true);
    const char *levels[] = {"Print", "Warn", "Error", "Bug"};
    // The order has to match level_kind in the same way, where Warn is 1, Error 2 and Bug 3.
    for (int i = 0; i < 4; i++)
        atom_setsym(vals + i, gensym_tr(levels[i]));
    class_attr_addattr_atoms(c, "level", "enumvals", VEK_SYM("atom"), 0, 4, vals);
    declare_attr(c, "bettersymquotes", "char", offsetof(t_print, bettersymquotes), "Clearer Symbol Quotes", "onoff",
                 "Behavior", true);
    for (const char *name : {"popup", "time", "deltatime", "floatprecision", "level", "bettersymquotes"})
        class_attr_addattr_parse(c, name, "default", VEK_SYM("long"), 0, "0");
    register_box(c);
    s_print_class = c;
}

void error_initclass(void)
{
    if (s_error_class)
        return;
    vekclass *c = class_new("error", (method)error_new, (method)error_free, sizeof(t_error), nullptr, ATOM_DEFLONG, 0);
    class_addmethod(c, (method)error_set, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)error_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)error_error, "error", ATOM_GIMME, 0);
    class_addmethod(c, (method)error_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_error_class = c;
}

VEK_END_C
