/* The controller's clipboard edits: copy, cut, paste, paste over boxes,
 * duplicate, and pasting a dictionary, old message text or a patcher file.
 *
 * Where a paste lands: the controller's paste offset is (15, 15) after a
 * copy, (0, 0) after a cut (so the cut boxes come back where they were) and
 * grows by (15, 15) with every paste; the patcher applies it to each box it
 * makes while its own offset is set. A caller that places a paste itself
 * sets the patcher's offset and "offsetdisabled", and the pastes then leave
 * the offset alone. Every paste is one transaction, so one undo step. */
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/boxgroupedits.h"
#include "patcher/jboxgroup.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jpatchline.h"
#include "kernel/appinterfaces.h"
#include "patcher/clipboard/jclipboard.h"
#include "patcher/clipboard/systemclip.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"

#include <vector>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Shared by copy, paste and duplicate, in both x and y.
const double kStep = 15;

void *new_clipboard() { return object_new_typed(VEK_SYM("nobox"), VEK_SYM("clipboard"), 0, nullptr); }

/* The patcher's clipboard context around one clipboard call. */
struct clip_context {
    _jpatcher *patcher;
    explicit clip_context(_jpatcher *p) : patcher(p) { systemclip_beginpatchercontext(p); }
    ~clip_context() { systemclip_endpatchercontext(patcher); }
};

void set_pasteoffset(_jpatchercontroller *x, double dx, double dy) { x->pasteoffset[0] = dx, x->pasteoffset[1] = dy; }

t_atom_long pref(const char *name)
{
    // The application object is reached through its symbol. When it is not valid the preference
    // reads as 0, that is, off.
    object *vek = (object *)VEK_SYM("vek")->thing;
    return object_valid(vek) ? object_attr_getlong(vek, gensym(name)) : 0;
}

/* Places the patcher's paste offset at a point for one paste. */
struct placed_paste {
    _jpatchercontroller *x;
    t_atom_long saved;
    placed_paste(_jpatchercontroller *c, double px, double py) : x(c), saved(c->offsetdisabled)
    {
        jpatcher_setoffset(x->patcher, px, py);
        x->offsetdisabled = 1;
    }
    ~placed_paste()
    {
        x->offsetdisabled = saved;
        jpatcher_setoffset(x->patcher, 0, 0);
    }
};

long copy(_jpatchercontroller *x, long count, atom *boxes, bool compress)
{
    // Set before the copy is made; a cut overwrites it with (0, 0) afterwards.
    set_pasteoffset(x, kStep, kStep);
    _dictionary *d = nullptr;
    long err = jpatchercontroller_copytodictionary(x, count, boxes, &d);
    if (err)
        return err;
    // These additions go to the same dictionary as the boxes, so they must be in place before it
    // is handed to the clipboard.
    jpatcher_appendappversiontodictionary(d);
    jpatcher_relevant_boxstyles_appendtodictionary(x->patcher, count, boxes, d);
    jpatcher_appendclassnamespacetodictionary(x->patcher, d);
    void *clip = new_clipboard();
    if (clip) {
        clip_context context(x->patcher);
        jclipboard_fromdictionary_compress(clip, d, compress ? 1 : 0);
        object_free(clip);
    }
    object_free(d);
    return clip ? 0 : -1;
}

/* The dictionary to paste: a "group" entry's patcher, or the whole. */
_dictionary *paste_content(_dictionary *d, bool *group)
{
    object *g = nullptr;
    *group = dictionary_getdictionary(d, VEK_SYM("group"), &g) == VEK_ERR_NONE && g;
    return *group ? (_dictionary *)g : d;
}

/* The pasted "styles" merged into the patcher, taken out of the content
 * for the patcher's paste (and put back by give_back_styles). */
struct pasted_styles {
    _dictionary *content = nullptr;
    object *styles = nullptr;
    _dictionary *conflicts = nullptr;
};

pasted_styles merge_styles(_jpatcher *p, _dictionary *content)
{
    // With no style support or no "styles" entry an empty result comes back, whose null content
    // makes give_back_styles do nothing.
    pasted_styles out;
    _dictionary *pd = content;
    object *inner = nullptr;
    if (dictionary_getdictionary(content, VEK_SYM("patcher"), &inner) == VEK_ERR_NONE && inner)
        pd = (_dictionary *)inner;
    if (!interface_style_installed() || dictionary_getatomarray(pd, VEK_SYM("styles"), &out.styles) != VEK_ERR_NONE ||
        !out.styles)
        return {};
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)out.styles, &n, &av);
    out.conflicts = interface_style_pastemerge(p, n, av);
    // The array leaves the dictionary but must stay alive, since out.styles is appended again
    // after the paste.
    dictionary_chuckentry(pd, VEK_SYM("styles"));
    out.content = pd;
    return out;
}

// Has to run while the new-object log is open and before a stopped paste is withdrawn, because it
// looks up the boxes just made. Putting the styles back leaves the caller's dictionary with the
// entries it came with.
void give_back_styles(_jpatcher *p, pasted_styles &s)
{
    if (!s.content)
        return;
    // The new boxes are collected only when the merge reported conflicts; otherwise no box needs
    // adjusting.
    if (s.conflicts && dictionary_getentrycount(s.conflicts) > 0) {
        long n = 0;
        atom *made = nullptr;
        jpatcher_getnewobjects(p, &n, &made);
        std::vector<void *> boxes;
        for (long i = 0; i < n; i++)
            if (_jbox *b = jpatcher_boxfromatom(p, made + i))
                boxes.push_back(b);
        sysmem_freeptr(made);
        interface_style_pasteboxes(p, s.conflicts, (long)boxes.size(), boxes.data());
    }
    dictionary_appendatomarray(s.content, VEK_SYM("styles"), s.styles);
    if (s.conflicts)
        object_free(s.conflicts);
}

// Keeps what was selected before the paste, as the new boxes may take over the selection. The
// arrays belong to the controller; they are freed here before being refilled and again when
// paste_dictionary finishes. Without a view both stay null with a count of 0.
void save_selection(_jpatchercontroller *x)
{
    sysmem_freeptr(x->savedboxes), sysmem_freeptr(x->savedlines);
    x->savedboxes = x->savedlines = nullptr;
    x->savedboxcount = x->savedlinecount = 0;
    if (!x->view)
        return;
    long n = 0;
    object_attr_getvalueof(x->view, VEK_SYM("selectedboxes"), &n, &x->savedboxes);
    x->savedboxcount = n;
    n = 0;
    object_attr_getvalueof(x->view, VEK_SYM("selectedlines"), &n, &x->savedlines);
    x->savedlinecount = n;
}

long paste_file(_jpatchercontroller *x, const char *name, bool asgroup)
{
    char found[VEK_PATH_MAX] = "";
    // Copying one byte less than the zero-filled buffer holds keeps it terminated; a longer name
    // is cut.
    std::strncpy(found, name, sizeof found - 1);
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[] = {VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('v', 'e', 'k', 'b'), VEK_FOURCC('T', 'E', 'X', 'T'), VEK_FOURCC('m', 'S', 'n', 'p')};
    if (locatefile_extended(found, &path, &type, types, 4))
        return -1;
    // These two kinds are read as a dictionary that must hold a "patcher" entry; the others go
    // through a binbuf below.
    if (type == VEK_FOURCC('m', 'S', 'n', 'p') || type == VEK_FOURCC('J', 'S', 'O', 'N')) {
        _dictionary *file = nullptr;
        object *patcher = nullptr;
        if (dictionary_read(found, path, &file) || !file ||
            dictionary_getdictionary(file, VEK_SYM("patcher"), &patcher) || !patcher) {
            if (file)
                object_free(file);
            return -1;
        }
        _dictionary *paste = (_dictionary *)patcher;
        _dictionary *wrapper = nullptr;
        if (asgroup) {
            std::string stem = found;
            // Cuts at the last dot only, so "kit.v2.json" becomes "kit.v2". A name whose one dot
            // comes first, such as ".json", is kept whole.
            if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
                stem.erase(dot);
            _dictionary *group = dictionary_new();
            dictionary_appendsym(group, VEK_SYM("name"), gensym(stem.c_str()));
            // A clone, because the wrapper and the file dictionary are freed separately and the
            // patcher may belong to just one of them.
            dictionary_appenddictionary(group, VEK_SYM("patcher"), (object *)dictionary_clone(paste));
            wrapper = dictionary_new();
            dictionary_appenddictionary(wrapper, VEK_SYM("group"), (object *)group);
            paste = wrapper;
        }
        long result = jpatchercontroller_pastefromdictionary(x, paste, 23);
        if (wrapper)
            object_free(wrapper);
        object_free(file);
        return result;
    }
    binbuf *b = binbuf_new();
    if (!b)
        return -1;
    long result = -1;
    // A binbuf_read that returns nonzero leaves the result at -1, and nothing is pasted.
    if (!binbuf_read(b, found, path, type == VEK_FOURCC('v', 'e', 'k', 'b') ? 1 : 0))
        result = jpatchercontroller_pastefrombinbuf(x, b, 1, 23);
    freeobject(b);
    return result;
}

/* After a "group" paste: the selected boxes join their group, or the
 * pasted boxes make one. */
void group_newobjects(_jpatchercontroller *x)
{
    // With a view the grouping is left to it, as it knows the selection. Without one a group is
    // made from the logged boxes, and only for two or more, so the new-object log must still be
    // open.
    if (void *view = jpatcher_get_firstview(x->patcher)) {
        patcherview_newgroup_fromnewobjects(view);
        return;
    }
    long n = 0;
    atom *made = nullptr;
    jpatcher_getnewobjects(x->patcher, &n, &made);
    if (n > 1)
        jpatchercontroller_jboxgroup_create(x, n, made);
    sysmem_freeptr(made);
}

/* A paste is refused, with the bound named, before anything is made, only
 * when its boxes could not be held in the machine's memory. */
bool too_many_boxes(_dictionary *d)
{
    long n = 0;
    atom *av = nullptr;
    // A dictionary without "boxes" is not refused here; the paste itself decides what to do with
    // it.
    if (!d || dictionary_getatoms(d, VEK_SYM("boxes"), &n, &av) != VEK_ERR_NONE)
        return false;
    t_atom_long most = jpatchercontroller_pastemax();
    // A count equal to the bound is still allowed.
    if (n <= most)
        return false;
    error("the clipboard holds %ld boxes, more than this machine's memory holds (%lld): paste refused", n,
          (long long)most);
    return true;
}

/* The progress reported by the clipboard pastes while it is set. */
jpatcher_pasteprogress_fn s_progress;
void *s_progressctx;

/* A paste's progress passed on, remembering whether it was stopped. */
struct paste_hook {
    jpatcher_pasteprogress_fn fn;
    void *ctx;
    bool stopped;
    static long report(void *hook, long done, long total)
    {
        auto *h = (paste_hook *)hook;
        // The patcher gets the same answer that is remembered here: nonzero asks it to stop, and
        // paste_dictionary reads stopped once the patcher has returned.
        h->stopped = h->fn(h->ctx, done, total) != 0;
        return h->stopped;
    }
};

/* The boxes of a stopped paste taken away again, with their cords. */
void withdraw_newobjects(_jpatchercontroller *x)
{
    long n = 0;
    atom *made = nullptr;
    if (jpatcher_getnewobjects(x->patcher, &n, &made) == VEK_ERR_NONE && n > 0)
        jpatcher_remove(x->patcher, VEK_SYM("remove"), n, made);
    sysmem_freeptr(made);
}

// The core of the dictionary pastes: it sets the offset, opens the logs, takes out the styles,
// pastes, gives the styles back, then processes the new boxes and groups. hook is null when no
// progress is wanted. d stays the caller's to free.
long paste_dictionary(_jpatchercontroller *x, _dictionary *d, t_atom_long flags, paste_hook *hook)
{
    if (!x || !d)
        return -1;
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("pastefromdictionary"));
    // Skipped when a caller has placed the paste itself, as setting the offset here would
    // overwrite that place.
    if (!x->offsetdisabled)
        jpatcher_setoffset(x->patcher, x->pasteoffset[0], x->pasteoffset[1]);
    // Done before anything is pasted, because connecting the new boxes automatically depends on
    // the earlier selection.
    if (flags & NEWOBJ_AUTOCONNECT)
        save_selection(x);
    bool group = false;
    _dictionary *content = paste_content(d, &group);
    // Both logs open before the paste and close after the processing, which finds the new boxes
    // and groups through them.
    jpatcher_beginlognewobjects(x->patcher);
    jboxgroup_beginlognewgroups();
    interface_jpatcher_prepastestyles(x->patcher);
    pasted_styles styles = merge_styles(x->patcher, content);
    long result = hook ? (long)jpatcher_pastefromdictionary_progress(x->patcher, content, paste_hook::report, hook)
                       : (long)jpatcher_pastefromdictionary(x->patcher, content);
    give_back_styles(x->patcher, styles);
    // A stopped paste has its boxes taken away in place of being processed; paste_imp then cancels
    // the step around it.
    if (hook && hook->stopped)
        withdraw_newobjects(x);
    else
        jpatchercontroller_processnewobjects(x, x->view, flags);
    jpatchercontroller_processnewgroups(x);
    jboxgroup_endlognewgroups();
    interface_jpatcher_postpastestyles(x->patcher);
    if (group && !(hook && hook->stopped))
        group_newobjects(x);
    jpatcher_endlognewobjects(x->patcher);
    jpatchercontroller_endtransaction(x);
    sysmem_freeptr(x->savedboxes), sysmem_freeptr(x->savedlines);
    x->savedboxes = x->savedlines = nullptr;
    x->savedboxcount = x->savedlinecount = 0;
    // A leftover offset would shift boxes made later by other means, so it goes back to (0, 0),
    // unless the caller placed the paste and clears it.
    if (!x->offsetdisabled)
        jpatcher_setoffset(x->patcher, 0, 0);
    return result;
}

} // namespace

VEK_BEGIN_C

long jpatchercontroller_copytodictionary(_jpatchercontroller *x, long count, atom *boxes, _dictionary **out)
{
    // Cleared first, so a caller that gets an error finds null and not a stale pointer. On success
    // the caller owns the dictionary and frees it.
    if (out)
        *out = nullptr;
    if (!x || count <= 0 || !boxes || !out)
        return -1;
    _dictionary *d = dictionary_new();
    t_vek_err err = jpatcher_appendboxestodictionary(x->patcher, d, count, boxes);
    long n = 0;
    atom *lines = nullptr;
    // Each stage runs only if the one before succeeded. lines starts as null, so freeing it below
    // is right even when it was not fetched.
    if (!err)
        err = jpatcher_getfullyconnectedlines(x->patcher, count, boxes, &n, &lines);
    if (!err)
        err = jpatcher_appendlinestodictionary(x->patcher, d, n, lines);
    sysmem_freeptr(lines);
    if (!err) {
        object *pd = nullptr;
        dictionary_getdictionary(d, VEK_SYM("patcher"), &pd);
        // The groups go beside the boxes: into the "patcher" entry if there is one, else into the
        // dictionary itself.
        jboxgroup_appendgroupstodictionary(x->patcher, pd ? (_dictionary *)pd : d, count, boxes);
    }
    if (err) {
        object_free(d);
        return (long)err;
    }
    *out = d;
    return 0;
}

long jpatchercontroller_copyboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv)
{
    // One function serves both messages; the name it was called by decides whether to compress.
    return copy(x, argc, argv, s == VEK_SYM("copycompressed"));
}

long jpatchercontroller_copyboxes(_jpatchercontroller *x, long count, atom *boxes, long compress)
{
    return copy(x, count, boxes, compress != 0);
}

long jpatchercontroller_cutboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    jpatchercontroller_begintransaction_command(x, VEK_SYM("cut"));
    long result = copy(x, argc, argv, false);
    // The boxes are removed only once they are on the clipboard, so a failed copy loses nothing.
    // The offset is set after copy(), which has just made it (15, 15).
    if (result == 0) {
        set_pasteoffset(x, 0, 0);
        // Runs inside the "cut" transaction, so the removal belongs to the cut's undo step.
        jpatchercontroller_removeobjects(x, argc, argv);
    }
    jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_cutboxes(_jpatchercontroller *x, long count, atom *boxes)
{
    return jpatchercontroller_cutboxes_imp(x, VEK_SYM("cut"), count, boxes);
}

long jpatchercontroller_paste_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    t_atom_long flags = argc > 0 ? atom_getlong(argv) : 0;
    /* the progress is this paste's, not that of pastes its boxes make */
    paste_hook hook = {s_progress, s_progressctx, false};
    s_progress = nullptr, s_progressctx = nullptr;
    jpatchercontroller_begintransaction_command(x, VEK_SYM("paste"));
    void *clip = new_clipboard();
    if (!clip) {
        jpatchercontroller_endtransaction(x);
        s_progress = hook.fn, s_progressctx = hook.ctx;
        return -1;
    }
    // Stays -1 when the clipboard holds neither kind of data, in which case nothing is pasted.
    long result = -1;
    {
        clip_context context(x->patcher);
        // The dictionary form is preferred; old message text is used only when it is missing.
        if (jclipboard_hasdatatype(clip, CLIPBOARD_JSON)) {
            _dictionary *d = nullptr;
            result = jclipboard_todictionary(clip, &d);
            // Refused before paste_dictionary is called, so there are no boxes to withdraw.
            if (!result && too_many_boxes(d))
                result = -1;
            if (!result)
                result = paste_dictionary(x, d, flags, hook.fn ? &hook : nullptr);
            // Freed on failure too, as a failed read or a refusal may leave a dictionary behind.
            if (d)
                object_free(d);
        } else if (jclipboard_hasdatatype(clip, CLIPBOARD_OLDTEXT)) {
            binbuf *b = binbuf_new();
            short format = 0;
            result = jclipboard_tobinbuf(clip, b, &format);
            if (!result)
                result = jpatchercontroller_pastefrombinbuf(x, b, format, flags);
            freeobject(b);
        }
        // After a copy, a box at (100, 40) lands at (115, 55) on the first paste and at (130, 70)
        // on the second. A stopped paste does not advance the offset, so trying again aims at the
        // same place.
        if (!hook.stopped)
            x->pasteoffset[0] += kStep, x->pasteoffset[1] += kStep;
    }
    object_free(clip);
    s_progress = hook.fn, s_progressctx = hook.ctx;
    if (hook.stopped) {
        // Cancelled, not ended, so that a stopped paste leaves no undo step.
        jpatchercontroller_canceltransaction(x, 1);
        return -1;
    }
    jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_paste(_jpatchercontroller *x)
{
    atom flags;
    atom_setlong(&flags, NEWOBJ_TOFRONT | NEWOBJ_SCROLL | NEWOBJ_SELECT | NEWOBJ_INTOVIEW);
    return jpatchercontroller_paste_imp(x, VEK_SYM("paste"), 1, &flags);
}

long jpatchercontroller_pasteat(_jpatchercontroller *x, double px, double py)
{
    placed_paste place(x, px, py);
    atom flags;
    // Uses NEWOBJ_TOOFFSET where the plain paste uses NEWOBJ_INTOVIEW, as here the caller has
    // chosen the place.
    atom_setlong(&flags, NEWOBJ_TOFRONT | NEWOBJ_SCROLL | NEWOBJ_TOOFFSET | NEWOBJ_SELECT);
    return jpatchercontroller_paste_imp(x, VEK_SYM("paste"), 1, &flags);
}

long jpatchercontroller_pastereplaceboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    jpatchercontroller_begintransaction_command(x, VEK_SYM("pastereplace"));
    void *clip = new_clipboard();
    if (!clip) {
        jpatchercontroller_endtransaction(x);
        return -1;
    }
    _dictionary *d = nullptr;
    long result;
    {
        // The clipboard context covers only the read; by the time boxes are replaced the
        // dictionary is already in hand.
        clip_context context(x->patcher);
        result = jclipboard_todictionary(clip, &d);
    }
    if (!result && d) {
        // Laid out as replaceboxes_imp expects: flags, dictionary, then the boxes. It records
        // because the transaction above is open.
        std::vector<atom> av(2 + (size_t)(argc > 0 ? argc : 0));
        atom_setlong(&av[0], NEWOBJ_SCROLL | NEWOBJ_SELECT);
        atom_setobj(&av[1], d);
        for (long i = 0; i < argc; i++)
            av[2 + i] = argv[i];
        result = jpatchercontroller_replaceboxes_imp(x, VEK_SYM("replace"), (long)av.size(), av.data());
        object_free(d);
    }
    object_free(clip);
    jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_duplicateboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    jpatchercontroller_begintransaction_command(x, VEK_SYM("dup"));
    _dictionary *d = nullptr;
    // Goes through a dictionary of its own, so neither the clipboard nor the controller's paste
    // offset changes.
    long err = jpatchercontroller_copytodictionary(x, argc, argv, &d);
    if (err) {
        jpatchercontroller_endtransaction(x);
        return err;
    }
    t_atom_long saved = x->offsetdisabled;
    // Keeps the inner paste from replacing the offset set next. If a caller had already placed the
    // paste, its offset is used; otherwise a box at (100, 40) is duplicated at (115, 55).
    x->offsetdisabled = 1;
    if (!saved)
        jpatcher_setoffset(x->patcher, kStep, kStep);
    t_atom_long flags = NEWOBJ_TOFRONT | NEWOBJ_SCROLL | NEWOBJ_SELECT;
    // Automatic connection needs all three: a single box, the preference switched on and the Shift
    // key held.
    if (argc == 1 && pref("patchingmechanics") && interface_ShiftKeyDown())
        flags |= NEWOBJ_AUTOCONNECT;
    jpatcher_appendappversiontodictionary(d);
    long result = jpatchercontroller_pastefromdictionary(x, d, flags);
    jpatcher_setoffset(x->patcher, 0, 0);
    x->offsetdisabled = saved;
    object_free(d);
    jpatchercontroller_endtransaction(x);
    return result;
}

long jpatchercontroller_duplicateboxes(_jpatchercontroller *x, long count, atom *boxes)
{
    return jpatchercontroller_duplicateboxes_imp(x, VEK_SYM("duplicate"), count, boxes);
}

long jpatchercontroller_pastefromdictionary(_jpatchercontroller *x, _dictionary *d, t_atom_long flags)
{
    return paste_dictionary(x, d, flags, nullptr);
}

// Follows paste_dictionary without styles, groups, saved selection or progress. Returns 0 once
// both arguments are present, whatever the text produced; b stays the caller's to free.
long jpatchercontroller_pastefrombinbuf(_jpatchercontroller *x, binbuf *b, long format, t_atom_long flags)
{
    if (!x || !b)
        return -1;
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("pastefrombinbuf"));
    if (!x->offsetdisabled)
        jpatcher_setoffset(x->patcher, x->pasteoffset[0], x->pasteoffset[1]);
    jpatcher_beginlognewobjects(x->patcher);
    jpatcher_pastefrombinbuf(x->patcher, b, format);
    jpatchercontroller_processnewobjects(x, x->view, flags);
    jpatcher_endlognewobjects(x->patcher);
    jpatchercontroller_endtransaction(x);
    if (!x->offsetdisabled)
        jpatcher_setoffset(x->patcher, 0, 0);
    return 0;
}

long jpatchercontroller_pastedictobjat(_jpatchercontroller *x, _dictionary *d, double px, double py)
{
    placed_paste place(x, px, py);
    jpatchercontroller_pastefromdictionary(x, d, NEWOBJ_TOFRONT | NEWOBJ_SCROLL | NEWOBJ_TOOFFSET | NEWOBJ_SELECT);
    // Returns 0 whether or not the paste succeeded; a caller that needs the outcome has to use
    // pastefromdictionary.
    return 0;
}

long jpatchercontroller_dopastefileat(_jpatchercontroller *x, const char *name, void *, long asgroup, double px,
                                      double py)
{
    // Checked before placed_paste is built, because its constructor reads through x.
    if (!x || !name || !*name)
        return -1;
    placed_paste place(x, px, py);
    return paste_file(x, name, asgroup != 0);
}

long jpatchercontroller_pastefileat(_jpatchercontroller *x, const char *name, double px, double py)
{
    jpatchercontroller_dopastefileat(x, name, nullptr, 0, px, py);
    return 0;
}

long jpatchercontroller_pastefileintoobject(void *, void *o, const char *name)
{
    long index = 0;
    // index carries the position from call to call, and a null subpatcher ends the loop. The file
    // is pasted at (0, 0) into each subpatcher that has a controller, so an object with three of
    // them gets three pastes.
    for (void *sub; (sub = object_subpatcher(o, &index, nullptr));)
        if (auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)sub))
            jpatchercontroller_dopastefileat(c, name, nullptr, 0, 0, 0);
    return 0;
}

t_atom_long jpatchercontroller_pastemax(void)
{
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // If sysconf cannot tell, 4294967296 bytes (4 GiB) are assumed. Otherwise 4194304 pages of
    // 4096 bytes give 17179869184. The cast comes before the product, so it is computed in
    // t_atom_long.
    t_atom_long memory = pages > 0 && size > 0 ? (t_atom_long)pages * size : (t_atom_long)1 << 32;
    return memory / JPATCHERCONTROLLER_BOXBYTES;
}

// A null fn turns the reports off. ctx is kept as a bare pointer, so it must stay good until it is
// replaced or no more pastes will run.
void jpatchercontroller_setpasteprogress(jpatcher_pasteprogress_fn fn, void *ctx)
{
    s_progress = fn, s_progressctx = ctx;
}

void jpatchercontroller_addclipboardmethods(vekclass *c)
{
    const struct {
        const char *name;
        method fn;
    } lists[] = {
        {"copy", (method)jpatchercontroller_copyboxes_imp},
        {"copycompressed", (method)jpatchercontroller_copyboxes_imp},
        {"cut", (method)jpatchercontroller_cutboxes_imp},
        {"paste", (method)jpatchercontroller_paste_imp},
        {"pastereplace", (method)jpatchercontroller_pastereplaceboxes_imp},
        {"duplicate", (method)jpatchercontroller_duplicateboxes_imp},
    };
    // ATOM_GIMME hands each function the message name with its arguments, which is how the two
    // copy entries can share one function.
    for (const auto &l : lists)
        class_addmethod(c, l.fn, l.name, ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatchercontroller_pastedictobjat, "pastedictobjat", ATOM_CANT, 0);
}

VEK_END_C
