/* The old text patcher form: the patcher messages that exist for it
 * ("fasten", "lcolor", "hidden", "noclick", "background", "setbglock",
 * "origin", "getlinecount", "window"), the evaluator that builds patchers from it, and
 * pasting clipboard text (old form, plain or compressed) into a patcher.
 *
 * Old text is a list of messages to bound receivers, so evaluating it could
 * reach any object bound to a name. The evaluator lets through only what a
 * patcher document needs: "#P" (the patcher being filled), "#N" (the
 * new-object receiver, which loads externals from the search path only),
 * and "#X", "#B" or "#BP" once they are bound by objects the text itself makes;
 * every other message is refused and posted. The last box and cord a
 * patcher remembers may be gone by the time a message names them, so each
 * is looked up in the patcher's lists before use. */
#include "patcher/jrgba.h"
#include "patcher/patcher_registrations.h"
#include "patcher/patcher_private.h"
#include "patcher/vekpatcher.h"
#include "kernel/appinterfaces.h"
#include "kernel/compression.h"
#include "kernel/data/json.h"
#include "kernel/services.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

_jpatcher *jpatcher_lastcompleted();

VEK_BEGIN_C
short g_vek_defaultpatcherwidth = 600;
short g_vek_defaultpatcherheight = 400;
VEK_END_C

namespace {

/* The cord made last, while it is still one of the patcher's. */
_jpatchline *last_line(_jpatcher *x)
{
    void *l = x->p_lastline;
    return l && linklist_objptr2index(x->p_lines, l) >= 0 ? (_jpatchline *)l : nullptr;
}

/* The box made last (or the box of the object made last), while it is still in the patcher. */
_jbox *last_box(_jpatcher *x)
{
    void *o = x->p_lastcreated;
    if (!o)
        return nullptr;
    if (linklist_objptr2index(x->p_boxes, o) >= 0)
        return (_jbox *)o;
    void *found = nullptr;
    long n = linklist_getsize(x->p_boxes);
    for (long i = 0; i < n && !found; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        if (b && (void *)b->b_object == o)
            found = b;
    }
    return (_jbox *)found;
}

/* "fasten src outlet dst inlet x1 y1 x2 y2 ...": connect, then the midpoints (pairs only). */
void *jpatcher_fasten(_jpatcher *x, symbol *s, long argc, atom *argv)
{
    x->p_lastline = nullptr;
    if (jpatcher_connect(x, s, argc < 4 ? argc : 4, argv) != VEK_ERR_NONE)
        return nullptr;
    _jpatchline *line = last_line(x);
    long extra = argc > 4 ? (argc - 4) & ~1L : 0;
    if (!line || !extra)
        return nullptr;
    std::vector<atom> points((size_t)extra);
    for (long i = 0; i < extra; i++)
        atom_setfloat(&points[(size_t)i], (double)atom_getlong(argv + 4 + i));
    object_attr_setvalueof(line, VEK_SYM("midpoints"), extra, points.data());
    return nullptr;
}

/* "lcolor n": 1 grey, 0 or below the patcher's default cord colour, else box colour n. */
void jpatcher_lcolor(_jpatcher *x, long index)
{
    _jpatchline *line = last_line(x);
    if (!line)
        return;
    _jrgba c = {0.6667, 0.6667, 0.6667, 1};
    if (index <= 0) {
        c = x->p_default_plcolor; /* kept when the defaults registry has no entry */
        jpatcher_getdefaultcolor(x, VEK_SYM("default_plcolor"), &c);
    }
    else if (index >= 2)
        set_jrgba_from_boxcolor_index(index, &c);
    jpatchline_set_color(line, &c);
}

/* "hidden selector args...": that message with boxes and cords made hidden. */
void *jpatcher_hidden(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return nullptr;
    t_atom_long saved = x->p_hiddencreation;
    x->p_hiddencreation = 1;
    atom result;
    atom_setobj(&result, nullptr);
    object_method_typed(x, argv[0].a_w.w_sym, argc - 1, argv + 1, &result);
    x->p_hiddencreation = saved;
    return result.a_type == ATOM_OBJ ? result.a_w.w_obj : nullptr;
}

void jpatcher_noclick(_jpatcher *x)
{
    if (_jbox *b = last_box(x))
        jbox_set_ignoreclick(b, 1);
}

/* The newest box is the head of the box list. */
void jpatcher_background(_jpatcher *x)
{
    if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, 0))
        jbox_set_background(b, 1);
}

void jpatcher_setbglock(_jpatcher *x, long value)
{
    x->p_bglocked = (char)value;
    jpatcher_patchernotify(x, VEK_SYM("bglocked"));
}

void jpatcher_origin(_jpatcher *, long, long) {}

void *jpatcher_getlinecount(_jpatcher *x) { return (void *)(t_ptr_int)x->p_linecount; }

/* "window setfont name [size]", "window linecount n": the font and line
 * count of the following creation lines; anything else is the view's, kept
 * for the first view while there is none. */
void jpatcher_window(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return;
    symbol *sub = argv[0].a_w.w_sym;
    if (sub == VEK_SYM("linecount")) {
        if (argc > 1)
            x->p_linecount = atom_getlong(argv + 1);
    } else if (sub == VEK_SYM("setfont")) {
        /* "Sans Serif" is the patcher's own font; another name may be mapped
         * (-200); a font the list lacks is -100 */
        auto number = [](symbol *font) {
            short n = interface_fontinfo_getnumber(font);
            return n < 0 ? (t_atom_long)-100 : (t_atom_long)n;
        };
        if (argc > 1 && argv[1].a_type == ATOM_SYM) {
            symbol *name = argv[1].a_w.w_sym;
            if (name == VEK_SYM("Sans Serif")) {
                x->p_legacyfont->name = x->p_fontname ? x->p_fontname : name;
                x->p_legacyfont->id = number(x->p_legacyfont->name);
            } else {
                x->p_legacyfont->name = name;
                x->p_legacyfont->id = fontmap_getmapping(FONTMAP_LOAD, name) ? -200 : number(name);
            }
        }
        /* a size past what a font size can be is ignored */
        if (argc > 2 && (argv[2].a_type == ATOM_LONG || argv[2].a_type == ATOM_FLOAT) &&
            atom_getfloat(argv + 2) > 0 && atom_getfloat(argv + 2) <= 32767)
            x->p_legacyfont->size = atom_getfloat(argv + 2);
    } else if (void *view = jpatcher_getfirstview(x)) {
        typedmess(view, VEK_SYM("window"), argc, argv);
    } else {
        if (!x->p_pendingwindow)
            x->p_pendingwindow = linklist_new();
        linklist_append(x->p_pendingwindow, atomarray_new(argc, argv));
    }
}

/* ---- evaluation ---- */

/* What "#X" and "#B" were bound to before the text ran: a binding the text
 * did not make is not the text's to address. Patchers the text fills are
 * held in a bulk update (by id, as one may go away) so that each new box
 * does not walk every cord made so far. */
struct gate_state {
    void *X, *B, *BP;
    std::vector<symbol *> bulk;
    long open = 0;      /* patchers opened by "#N vpatcher" and not yet popped */
    long skipped = 0;   /* of those, the ones refused for nesting too deep */
};

/* Patchers of old text inside one another, as for files loading inside one another. */
constexpr long kMaxTextNesting = 256;

bool is_selector(long argc, const atom *argv, const char *name)
{
    return argc >= 1 && argv[0].a_type == ATOM_SYM && !std::strcmp(argv[0].a_w.w_sym->name, name);
}

/* Counts patchers opening and closing; true when the message is to be
 * refused because it opens, fills or closes a patcher past the bound. */
bool nested_too_deep(gate_state *st, symbol *receiver, long argc, const atom *argv)
{
    if (receiver == VEK_SYM("#N") && is_selector(argc, argv, "vpatcher")) {
        if (st->skipped || st->open >= kMaxTextNesting) {
            if (!st->skipped)
                error("patcher text nested too deep (more than %ld patchers inside one another): the rest is left out",
                      kMaxTextNesting);
            st->skipped++;
            return true;
        }
        st->open++;
        return false;
    }
    if (receiver != VEK_SYM("#P"))
        return false;
    bool pop = is_selector(argc, argv, "pop");
    if (st->skipped) {
        if (pop)
            st->skipped--;
        return true;
    }
    if (pop && st->open > 0)
        st->open--;
    return false;
}

void hold_updates(gate_state *st, void *o)
{
    if (!patcher_is(o) || ((_jpatcher *)o)->p_bulkupdate)
        return;
    jpatcher_beginbulkupdate((_jpatcher *)o);
    st->bulk.push_back(jpatcher_get_patcherid((_jpatcher *)o));
}

void release_updates(gate_state *st)
{
    for (auto it = st->bulk.rbegin(); it != st->bulk.rend(); ++it)
        if (_jpatcher *p = jpatcher_getbyid(*it))
            jpatcher_finishbulkupdate(p);
    st->bulk.clear();
}

long document_gate(void *arg, symbol *receiver, long argc, const atom *argv)
{
    gate_state *st = (gate_state *)arg;
    static symbol *const P = VEK_SYM("#P"), *const N = VEK_SYM("#N"), *const X = VEK_SYM("#X"), *const B = VEK_SYM("#B"),
                         *const BP = VEK_SYM("#BP"),
                         *const vek = VEK_SYM("vek"), *const v2 = VEK_SYM("v2");
    if (nested_too_deep(st, receiver, argc, argv))
        return 0;
    if (receiver == P)
        hold_updates(st, P->thing);
    if (receiver == P || receiver == N)
        return 1;
    if ((receiver == X && X->thing != st->X) || (receiver == B && B->thing != st->B) ||
        (receiver == BP && BP->thing != st->BP))
        return 1;
    if (receiver == vek && argc >= 1 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == v2)
        return 0; /* the header, which does nothing */
    error("%s: message refused in patcher text", receiver->name);
    return 0;
}

/* Evaluates old patcher text; the outermost patcher it completed, or null. */
void *oldtext_build(binbuf *b, long argc, const atom *argv)
{
    symbol *P = VEK_SYM("#P");
    void *outerP = P->thing;
    _jpatcher *before = jpatcher_lastcompleted();
    gate_state st = {VEK_SYM("#X")->thing, VEK_SYM("#B")->thing, VEK_SYM("#BP")->thing, {}, 0, 0};
    binbuf_eval_gated(b, argc, argv, document_gate, &st);
    release_updates(&st);
    /* a block without its "pop" would leave "#P" on an unfinished patcher */
    while (P->thing != outerP && patcher_is(P->thing) && ((_jpatcher *)P->thing)->p_importing) {
        void *open = P->thing;
        object_method(open, VEK_SYM("pop"));
        if (P->thing == open)
            break;
    }
    _jpatcher *after = jpatcher_lastcompleted();
    return after != before && patcher_is(after) ? after : nullptr;
}

const char *skip_blanks(const char *s, const char *end)
{
    while (s < end && std::isspace((unsigned char)*s))
        s++;
    return s;
}

bool begins(const char *s, const char *end, const char *word)
{
    size_t n = std::strlen(word);
    return (size_t)(end - s) >= n && !std::memcmp(s, word, n);
}

bool contains(const char *s, long length, const char *word)
{
    size_t n = std::strlen(word);
    for (long i = 0; i + (long)n <= length; i++)
        if (!std::memcmp(s + i, word, n))
            return true;
    return false;
}

/* A JSON patcher document pasted into x; false when the text is no JSON object. */
bool paste_json(_jpatcher *x, const char *text, long length, t_vek_err *err)
{
    const char *start = skip_blanks(text, text + length);
    if (start == text + length || *start != '{')
        return false;
    _jsonreader *reader = jsonreader_new();
    atom result;
    atom_setobj(&result, nullptr);
    *err = reader ? jsonreader_parse_len(reader, text, length, &result) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    if (reader)
        object_free(reader);
    object *o = result.a_type == ATOM_OBJ ? result.a_w.w_obj : nullptr;
    if (!*err && o && object_classname(o) == VEK_SYM("dictionary"))
        *err = jpatcher_pastefromdictionary(x, (_dictionary *)o);
    else if (!*err)
        *err = VEK_ERR_GENERIC;
    if (o)
        object_free(o);
    return true;
}

} // namespace

/* Old patcher text that the loader and pastes evaluate comes here. */
void oldtext_register(void) { binbuf_set_patcherbuilder(oldtext_build); }

VEK_BEGIN_C

long clipboard_ishandlebinbuf(const char *text)
{
    if (!text)
        return 0;
    const char *end = text + std::strlen(text);
    const char *s = skip_blanks(text, end);
    return begins(s, end, "vek v2;") || begins(s, end, "#P") || begins(s, end, "#N");
}

t_vek_err clipboard_tobinbuf(const char *text, long length, binbuf *out, long *hadheader)
{
    if (hadheader)
        *hadheader = 0;
    if (!text || !out || length < 0)
        return VEK_ERR_INVALID_PTR;
    bool header = contains(text, length, "vek v2;");
    if (hadheader)
        *hadheader = header;
    std::string all;
    if (!header) {
        char head[128];
        int width = g_vek_defaultpatcherwidth;
        int height = g_vek_defaultpatcherheight;
        std::snprintf(head, sizeof head, "vek v2;\r#N vpatcher %d %d %d %d;\r", 100, 100, width + 100, height + 100);
        all = head;
    }
    all.append(text, (size_t)length);
    if (!header)
        all += "\r#P pop;\r";
    return jpatcher_oldtext_parse(out, all);
}

t_vek_err clipboard_parsebinbuf(const char *text, long length, binbuf *out)
{
    if (!text || !out || length < 0)
        return VEK_ERR_INVALID_PTR;
    return jpatcher_oldtext_parse(out, std::string(text, (size_t)length));
}

t_vek_err jpatcher_pastefromtext(_jpatcher *x, const char *text, long length)
{
    if (!patcher_is(x) || !text || length < 0)
        return VEK_ERR_GENERIC;
    t_handle expanded = nullptr;
    if (compression_istextcompressedjson(text, length)) {
        expanded = sysmem_newhandle(0);
        if (!expanded || compression_decompressjson(text, length, expanded) != VEK_ERR_NONE) {
            if (expanded)
                sysmem_freehandle(expanded);
            return VEK_ERR_GENERIC;
        }
        text = *expanded;
        length = (long)strnlen(text, (size_t)sysmem_handlesize(expanded));
    }
    t_vek_err err = VEK_ERR_NONE;
    if (!paste_json(x, text, length, &err)) {
        binbuf *b = binbuf_new();
        err = b ? clipboard_tobinbuf(text, length, b, nullptr) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
        if (!err)
            err = jpatcher_pastefrombinbuf(x, b, 1);
        if (b)
            freeobject(b);
    }
    if (expanded)
        sysmem_freehandle(expanded);
    return err;
}

VEK_END_C

t_vek_err jpatcher_oldtext_parse(binbuf *b, const std::string &text)
{
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    if (!h)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    long previous = cmdlex_setoldreadatom(1);
    t_vek_err err = binbuf_text(b, h, (long)text.size());
    cmdlex_setoldreadatom(previous);
    sysmem_freehandle(h);
    return err;
}

void jpatcher_flushpendingwindow(_jpatcher *x, void *view)
{
    if (!patcher_is(x) || !x->p_pendingwindow || !view)
        return;
    _linklist *pending = x->p_pendingwindow;
    x->p_pendingwindow = nullptr;
    long n = linklist_getsize(pending);
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (atomarray_getatoms((_atomarray *)linklist_getindex(pending, i), &ac, &av) == VEK_ERR_NONE)
            typedmess(view, VEK_SYM("window"), ac, av);
    }
    object_free(pending);
}

void jpatcher_oldtext_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_fasten, "fasten", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_lcolor, "lcolor", ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_hidden, "hidden", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_noclick, "noclick", 0);
    class_addmethod(c, (method)jpatcher_background, "background", 0);
    class_addmethod(c, (method)jpatcher_setbglock, "setbglock", ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_origin, "origin", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_getlinecount, "getlinecount", 0);
    class_addmethod(c, (method)jpatcher_window, "window", ATOM_GIMME, 0);
}
