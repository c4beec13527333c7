/* Obtrusive errors: problems shown in a patcher window's message bar. Each
 * patcher keeps an ordered list of entry dictionaries; an error goes to the
 * patcher whose window will show it (the patcher itself, or the nearest
 * ancestor with a visible framed view), once per message text. Objects in
 * an entry are references: the entry never owns or frees them, and reads
 * hand them out only while they are still valid objects. */
#include "patcher/jpatcher_files.h"
#include "patcher/patcher_private.h"

#include <cstring>
#include <string>

namespace {



/* A view that shows its patcher in a window of its own. */
bool framed_and_visible(void *view)
{
    // The validity test comes first because a view may be null or already freed; its attributes
    // are read only after that test passes.
    if (!object_valid(view) || !object_attr_getlong(view, VEK_SYM("visible")))
        return false;
    if (object_attr_getlong(view, VEK_SYM("viewownswindow")))
        return true;
    // A view without a "getholder" method leaves holder null and so counts as not framed. One that
    // has the method fills holder in through the pointer.
    void *holder = nullptr;
    if (zgetfn(view, VEK_SYM("getholder")))
        object_method(view, VEK_SYM("getholder"), &holder);
    return holder != nullptr;
}

/* The first such view of the patcher or of its nearest ancestor that has
 * one, and the patcher it belongs to. */
void *showing_view(_jpatcher *x, _jpatcher **owner)
{
    // The depth limit ends the climb after 512 patchers, so a parent chain that loops cannot hang
    // the caller.
    int depth = 0;
    for (_jpatcher *p = x; p && depth < 512; p = jpatcher_get_parentpatcher(p), depth++) {
        // The view list may be null, which counts as no views and moves the search on to the
        // parent.
        for (long i = 0, n = p->p_views ? linklist_getsize(p->p_views) : 0; i < n; i++) {
            void *v = linklist_getindex(p->p_views, i);
            if (framed_and_visible(v)) {
                *owner = p;
                // The search starts at x itself, so *owner == x tells the caller that no ancestor
                // was needed.
                return v;
            }
        }
    }
    *owner = nullptr;
    return nullptr;
}

// Gives null for a non-patcher, a negative index or a patcher whose list was never made, so
// callers need only test the result.
_dictionary *entry_at(_jpatcher *x, long index)
{
    if (!patcher_is(x) || !x->p_obtrusiveerrors || index < 0)
        return nullptr;
    return (_dictionary *)linklist_getindex(x->p_obtrusiveerrors, index);
}

// Compares the whole message text and nothing else: two errors with the same text but different
// subjects or links count as one.
bool has_message(_jpatcher *x, const char *text)
{
    for (long i = 0, n = x->p_obtrusiveerrors ? linklist_getsize(x->p_obtrusiveerrors) : 0; i < n; i++) {
        const char *held = nullptr;
        if (dictionary_getstring(entry_at(x, i), VEK_SYM("message"), &held) == VEK_ERR_NONE && held &&
            std::strcmp(held, text) == 0)
            return true;
    }
    return false;
}

// Only null means "not given". An empty string is still stored, so errorwithlink_msg always
// records a hyperlink entry, even an empty one.
bool given(const char *s) { return s != nullptr; }

// Joins atoms into one text and gives an empty string when there are none or the conversion fails.
// Callers therefore always have a non-null message, and an empty one is still posted as an error.
std::string atoms_text(long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc <= 0 || !argv || atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_NOQUOTE) != VEK_ERR_NONE || !text)
        return "";
    // atom_gettext allocates the buffer, so the text is copied before the buffer is freed.
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

/* ---- the patcher messages ---- */

void error_msg(_jpatcher *x, symbol *, long argc, atom *argv)
{
    jpatcher_error_obtrusive(x, nullptr, atoms_text(argc, argv).c_str(), nullptr, nullptr, nullptr);
}

// The last atom is the don't-show id and the atoms before it are the message: "errorhideable disk
// full diskwarn" posts "disk full" with the id diskwarn. With a single atom the message is empty.
void errorhideable_msg(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return;
    symbol *id = atom_getsym(argv + argc - 1);
    jpatcher_error_obtrusive(x, nullptr, atoms_text(argc - 1, argv).c_str(), nullptr, nullptr, id);
}

void errorwithlink_msg(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return;
    // The last atom goes through atoms_text rather than atom_getsym, so a link given as a number
    // is turned into text too. The string is a local so that its c_str() stays valid through the
    // call below.
    std::string link = atoms_text(1, argv + argc - 1);
    jpatcher_error_obtrusive(x, nullptr, atoms_text(argc - 1, argv).c_str(), link.c_str(), nullptr, nullptr);
}

} // namespace

VEK_BEGIN_C

void jpatcher_error_obtrusive_owner_options(_jpatcher *x, void *subject, const char *message, void *owner, long param,
                                            const char *linktext, const char *hyperlink, symbol *dontshowid,
                                            long noraise)
{
    if (!patcher_is(x) || !message)
        return;
    // Without any showing view the target stays x: the error is still recorded there, but no
    // window is raised.
    _jpatcher *target = x, *owned = nullptr;
    void *view = showing_view(x, &owned);
    // When an ancestor shows the error, the caller's noraise is overridden and that ancestor's
    // window comes forward.
    if (view && owned != x) {
        noraise = 0;
        target = owned;
        // Asks again from the ancestor until the answer is the ancestor itself. Since showing_view
        // tests its starting patcher first, one pass normally settles it. If no view shows any
        // more, the entry still goes to the last target, without a raise.
        for (int guard = 0; guard < 512; guard++) {
            _jpatcher *next = nullptr;
            void *v = showing_view(target, &next);
            if (!v) {
                view = nullptr;
                break;
            }
            view = v;
            if (next == target)
                break;
            target = next;
        }
    }
    // The duplicate test runs on the target, where the entry would be stored, not on x. A repeated
    // message returns here, so it neither notifies nor raises the window again.
    if (has_message(target, message))
        return;
    _dictionary *d = dictionary_new();
    dictionary_appendobject_flags(d, VEK_SYM("object"), (object *)subject, DICTIONARY_FLAG_REFERENCE);
    // The key is left out when there is no owner; jpatcher_clear_obtrusiveerror relies on its
    // absence to skip the "errordismissed" call.
    if (owner)
        dictionary_appendobject_flags(d, VEK_SYM("owner"), (object *)owner, DICTIONARY_FLAG_REFERENCE);
    dictionary_appendlong(d, VEK_SYM("param"), param);
    dictionary_appendstring(d, VEK_SYM("message"), message);
    if (given(linktext))
        dictionary_appendstring(d, VEK_SYM("linktext"), linktext);
    if (given(hyperlink))
        dictionary_appendstring(d, VEK_SYM("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, VEK_SYM("dontshowid"), dontshowid);
    // The list is made with the first error, so every reader has to accept a null list.
    if (!target->p_obtrusiveerrors)
        target->p_obtrusiveerrors = linklist_new();
    linklist_append(target->p_obtrusiveerrors, d);
    // Sent after the append, so a listener that reads the count already finds the new entry.
    object_notify(target, VEK_SYM("obtrusiveerror"), nullptr);
    if (view && !noraise)
        object_method(view, VEK_SYM("vis"));
}

void jpatcher_error_obtrusive_owner(_jpatcher *x, void *subject, const char *message, void *owner, long param,
                                    const char *linktext, const char *hyperlink, symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner_options(x, subject, message, owner, param, linktext, hyperlink, dontshowid, 0);
}

// Posts without an owner, so dismissing such an error sends no "errordismissed" to anyone.
void jpatcher_error_obtrusive(_jpatcher *x, void *subject, const char *message, const char *linktext,
                              const char *hyperlink, symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner_options(x, subject, message, nullptr, 0, linktext, hyperlink, dontshowid, 0);
}

long jpatcher_obtrusiveerror_count(_jpatcher *x)
{
    return patcher_is(x) && x->p_obtrusiveerrors ? linklist_getsize(x->p_obtrusiveerrors) : 0;
}

long jpatcher_get_obtrusiveerror(_jpatcher *x, long index, void **subject, const char **message, void **owner,
                                 long *param, const char **linktext, const char **hyperlink, symbol **dontshowid)
{
    // A missing entry returns -1 before any output is written, so the caller's variables keep
    // their old values.
    _dictionary *d = entry_at(x, index);
    if (!d)
        return -1;
    if (subject) {
        object *o = nullptr;
        dictionary_getobject(d, VEK_SYM("object"), &o);
        *subject = object_valid(o) ? o : nullptr;
        if (owner) {
            object *w = nullptr;
            dictionary_getobject(d, VEK_SYM("owner"), &w);
            *owner = object_valid(w) ? w : nullptr;
        }
        if (param) {
            t_atom_long p = 0;
            dictionary_getlong(d, VEK_SYM("param"), &p);
            *param = (long)p;
        }
    }
    const struct {
        const char **out;
        symbol *key;
    } texts[] = {{message, VEK_SYM("message")}, {linktext, VEK_SYM("linktext")}, {hyperlink, VEK_SYM("hyperlink")}};
    // Each requested text is set to null first, so a key the entry lacks, such as an absent
    // hyperlink, reads as null.
    for (const auto &t : texts)
        if (t.out) {
            *t.out = nullptr;
            dictionary_getstring(d, t.key, t.out);
        }
    if (dontshowid) {
        *dontshowid = nullptr;
        if (dictionary_hasentry(d, VEK_SYM("dontshowid")))
            dictionary_getsym(d, VEK_SYM("dontshowid"), dontshowid);
    }
    return 0;
}

// Dismisses one entry: the owner is told first, with the param stored when the error was posted,
// and only then is the entry removed. The owner therefore still finds the entry in the list during
// its call.
void jpatcher_clear_obtrusiveerror(_jpatcher *x, long index)
{
    _dictionary *d = entry_at(x, index);
    if (!d)
        return;
    object *owner = nullptr;
    if (dictionary_getobject(d, VEK_SYM("owner"), &owner) == VEK_ERR_NONE && object_valid(owner)) {
        t_atom_long param = 0;
        dictionary_getlong(d, VEK_SYM("param"), &param);
        object_method(owner, VEK_SYM("errordismissed"), (void *)(t_ptr_int)param);
    }
    /* the owner may have cleared entries itself: find this one again */
    long at = linklist_objptr2index(x->p_obtrusiveerrors, d);
    // A negative index means the owner already removed this entry. The notification below is sent
    // either way.
    if (at >= 0)
        linklist_deleteindex(x->p_obtrusiveerrors, at);
    object_notify(x, VEK_SYM("obtrusiveerror"), nullptr);
}

// Clears only the first entry with this id and returns 0, or -1 when none has it. To clear
// several, call it until it returns -1.
long jpatcher_clear_obtrusiveerror_matching_dontshowid(_jpatcher *x, symbol *id)
{
    for (long i = 0, n = jpatcher_obtrusiveerror_count(x); i < n; i++) {
        symbol *held = nullptr;
        _dictionary *d = entry_at(x, i);
        if (dictionary_hasentry(d, VEK_SYM("dontshowid")) && dictionary_getsym(d, VEK_SYM("dontshowid"), &held) == VEK_ERR_NONE &&
            held == id) {
            // Removing an entry shifts the later ones and makes n stale, so the loop must end
            // here.
            jpatcher_clear_obtrusiveerror(x, i);
            return 0;
        }
    }
    return -1;
}

void jpatcher_clear_obtrusiveerrors(_jpatcher *x)
{
    // The count is read anew on each pass because an owner may clear further entries while it is
    // told of this one.
    while (jpatcher_obtrusiveerror_count(x) > 0)
        jpatcher_clear_obtrusiveerror(x, 0);
}

void jpatcher_obtrusiveerror_linkclicked(_jpatcher *, const char *, const char *hyperlink)
{
    // Only links that begin with "vek:" do anything here. The rest, from offset 4, is parsed as a
    // message: "vek:supportinfo" gives the selector supportinfo and no arguments.
    if (!hyperlink || std::strncmp(hyperlink, "vek:", 4) != 0)
        return;
    long argc = 0;
    atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, hyperlink + 4) != VEK_ERR_NONE || argc < 1 || !argv) {
        sysmem_freeptr(argv);
        return;
    }
    /* error texts come from patchers and externals: a link reaches only the
     * messages the system's own errors link to */
    symbol *selector = argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : nullptr;
    // The receiver is whatever object the symbol "vek" is bound to. A permitted link does nothing
    // when that object is not valid.
    void *app = VEK_SYM("vek")->thing;
    if (selector != VEK_SYM("savesingletonspref") && selector != VEK_SYM("supportinfo"))
        object_error(nullptr, "link refused: \"%s\" is no message an error may send", hyperlink + 4);
    else if (object_valid(app))
        typedmess(app, selector, argc - 1, argv + 1);
    // typedmess is handed a pointer into argv, so the atoms are freed only after the send.
    sysmem_freeptr(argv);
}

VEK_END_C

void jpatcher_errors_messages(vekclass *c)
{
    // ATOM_GIMME passes the message name and the raw atom list, which is the signature these three
    // handlers share.
    class_addmethod(c, (method)error_msg, "error", ATOM_GIMME, 0);
    class_addmethod(c, (method)errorhideable_msg, "errorhideable", ATOM_GIMME, 0);
    class_addmethod(c, (method)errorwithlink_msg, "errorwithlink", ATOM_GIMME, 0);
}
