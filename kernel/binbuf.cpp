/* Message buffers: a small-header object holding a flat array of atoms in
 * which semicolon atoms end messages and comma atoms split them; their text
 * and old binary forms, their evaluation and the hooks of the patcher layer.
 *
 * Invariant: the atom array holds only the types 1-4 and 10-13, so the
 * storage layout of binbuf.h (built on demand from the array and cached
 * until the next change) always has exactly one non-zero type byte per atom.
 */
#include "kernel/binbuf.h"
#include "kernel/charset.h"
#include "kernel/atom.h"
#include "kernel/class.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/outlet.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysfile.h"
#include "kernel/sysmem.h"
#include "kernel/once.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The first b_n atoms of b_vec are in use and b_cap are allocated. b_store is a second form of the
// same atoms, so code that changes b_vec or b_n must also clear b_storeok, or binbuf_storage would
// hand out the old layout.
struct binbuf {
    smallobject b_ob;
    atom *b_vec;            /* malloc'd */
    long b_n, b_cap;
    unsigned char *b_store; /* malloc'd layout cache, valid while b_storeok */
    long b_storebytes;
    long b_storeok;
};

namespace {

vekclass *g_binbuf_class;
std::atomic<binbuf_patcherbuilder> g_builder{nullptr};
// Counted up before use, so the first $0 taken gives 1001. It is atomic because evaluations on
// several threads may draw from it.
std::atomic<t_atom_long> g_serial{1000};

const t_fourcc kTypeText = VEK_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kTypeBinary = VEK_FOURCC('v', 'e', 'k', 'b');

// The filter that append_atoms uses to keep the array to the types named in the invariant; atoms
// of other types are dropped without a message.
inline bool storable(short t)
{
    return (t >= ATOM_LONG && t <= ATOM_OBJ) || (t >= ATOM_SEMI && t <= ATOM_DOLLSYM);
}

// Semicolon and comma are complete in their type byte alone. The other storable types carry eight
// bytes in the storage layout, so binbuf_storage must use this same test both when it sizes the
// block and when it fills it.
inline bool has_payload(short t)
{
    return (t >= ATOM_LONG && t <= ATOM_OBJ) || t == ATOM_DOLLAR || t == ATOM_DOLLSYM;
}

inline bool is_separator(short t)
{
    return t == ATOM_SEMI || t == ATOM_COMMA;
}

// A null symbol pointer counts as empty too, so both come out as "" in text.
inline bool is_emptysym(const atom &a)
{
    return a.a_type == ATOM_SYM && (!a.a_w.w_sym || !a.a_w.w_sym->name[0]);
}

// Frees what the buffer owns, the array and the layout cache. Pointers handed out by
// binbuf_storage end here as well.
void binbuf_destroy(binbuf *x)
{
    std::free(x->b_vec);
    std::free(x->b_store);
    x->b_vec = nullptr;
    x->b_store = nullptr;
}

// Makes room for `more` further atoms without changing b_n. On failure the old array and capacity
// stay as they were, so the buffer remains usable.
bool reserve(binbuf *x, long more)
{
    if (more <= 0 || x->b_n + more <= x->b_cap)
        return true;
    // Capacity starts at 16 and doubles, which keeps repeated single appends cheap. With 16 atoms
    // held and 20 more wanted, 36 are needed and the capacity goes 16, 32, 64.
    long cap = x->b_cap ? x->b_cap : 16;
    while (cap < x->b_n + more)
        cap *= 2;
    // The result goes to a local first: realloc leaves the old block alive when it fails, and
    // overwriting b_vec with null would lose it.
    atom *v = (atom *)std::realloc(x->b_vec, (size_t)cap * sizeof(atom));
    if (!v)
        return false;
    x->b_vec = v;
    x->b_cap = cap;
    return true;
}

// Only the flag is cleared; the cache block itself is kept so that the next binbuf_storage can
// resize it instead of allocating afresh.
inline void changed(binbuf *x)
{
    x->b_storeok = 0;
}

/* Appends the storable atoms; with `pounds` the symbols "#0".."#9" become
 * dollar placeholders. */
void append_atoms(binbuf *x, long argc, const atom *argv, bool pounds)
{
    // Room is reserved for the full argc before the loop, so the writes below need no check of
    // their own. Skipped atoms merely leave spare capacity.
    if (argc <= 0 || !argv || !reserve(x, argc))
        return;
    for (long i = 0; i < argc; i++) {
        atom a = argv[i];
        if (!storable(a.a_type))
            continue;
        if (pounds && a.a_type == ATOM_SYM && a.a_w.w_sym) {
            const char *s = a.a_w.w_sym->name;
            // Exactly two characters are required: "#1" becomes placeholder 1, while "#10" and
            // "#1a" stay ordinary symbols.
            if (s[0] == '#' && s[1] >= '0' && s[1] <= '9' && !s[2]) {
                a.a_type = ATOM_DOLLAR;
                a.a_w.w_long = s[1] - '0';
            }
        }
        x->b_vec[x->b_n++] = a;
    }
    changed(x);
}

// Ends a message. The payload is zeroed although a semicolon has none, so no undefined bytes are
// copied around.
void append_semi(binbuf *x)
{
    atom semi;
    semi.a_type = ATOM_SEMI;
    semi.a_w.w_long = 0;
    append_atoms(x, 1, &semi, false);
}

/* Parses message text straight into the buffer; false when memory runs out. */
bool parse_into(binbuf *x, const char *text, long length)
{
    x->b_n = 0;
    changed(x);
    if (!text || length <= 0)
        return true;
    long pos = 0;
    atom a;
    // pos carries the reading place from one call to the next, and the loop ends when the reader
    // finds no further atom.
    while (readatom_flags(nullptr, text, &pos, length, &a, 0)) {
        // The plain comparison spares a call to reserve for each atom while there is still room.
        if (x->b_n == x->b_cap && !reserve(x, 1))
            return false;
        x->b_vec[x->b_n++] = a;
    }
    return true;
}

// Swaps the contents for v, which must not point into x. When memory runs out the buffer is left
// empty, not half filled.
bool replace_atoms(binbuf *x, const std::vector<atom> &v)
{
    x->b_n = 0;
    changed(x);
    // append_atoms returns nothing, so a shortage of memory has to be caught here; after this its
    // own reserve finds the room already there.
    if (!reserve(x, (long)v.size()))
        return false;
    append_atoms(x, (long)v.size(), v.data(), false);
    return true;
}

/* ---- evaluation ---- */

struct evalstate {
    long argc;
    const atom *argv;
    t_atom_long serial; /* $0, taken on first use */
};

void atom_text_of(const atom *a, std::string &out)
{
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(1, a, &size, &text, 0) == 0 && text)
        out += text;
    sysmem_freeptr(text);
}

/* The value of argument n for a dollar or dollar-symbol. */
atom dollar_value(evalstate &st, t_atom_long n)
{
    atom r;
    r.a_type = ATOM_LONG;
    r.a_w.w_long = 0;
    if (n == 0) {
        if (!st.serial)
            st.serial = ++g_serial;
        r.a_w.w_long = st.serial;
    } else if (n < 1 || n > 9) {
        error("\"$\" variable out of range");
    } else if (n <= st.argc && st.argv) {
        // Placeholders count from 1 and the array from 0.
        r = st.argv[n - 1];
    }
    return r;
}

// A plain dollar keeps the type of its argument, so $1 may turn into a number, a symbol or an
// object. A dollar inside a symbol gives a symbol in the end: "$1-foo" with the argument 5 becomes
// the symbol "5-foo".
atom substitute(evalstate &st, const atom &a)
{
    if (a.a_type == ATOM_DOLLAR)
        return dollar_value(st, a.a_w.w_long);
    if (a.a_type != ATOM_DOLLSYM || !a.a_w.w_sym)
        return a;
    const char *s = a.a_w.w_sym->name;
    // Index 0 is the dollar sign, so the digits begin at 1.
    long i = 1;
    t_atom_long n = 0;
    // Reading stops once n reaches 1000, so a long run of digits cannot overflow. "$12345x" stops
    // at 1234, which is out of range anyway.
    while (s[i] >= '0' && s[i] <= '9' && n < 1000)
        n = n * 10 + (s[i++] - '0');
    // The remaining digits still belong to the number and must not show up in the text; after this
    // s + i is the suffix, "x" in "$12345x".
    while (s[i] >= '0' && s[i] <= '9')
        i++;
    atom v = dollar_value(st, n);
    std::string text;
    // A symbol is joined by its bare name, as its text form might carry quotes or escapes that do
    // not belong inside another symbol.
    if (v.a_type == ATOM_SYM)
        text = v.a_w.w_sym ? v.a_w.w_sym->name : "";
    else
        atom_text_of(&v, text);
    text += s + i;
    atom r;
    r.a_type = ATOM_SYM;
    r.a_w.w_sym = gensym(text.c_str());
    return r;
}

// Chooses the selector for a message and sets *skip to the number of atoms it uses up. "foo 1 2"
// gives foo with skip 1, a lone 5 gives int with skip 0, "1 2" gives list, and no atoms at all
// give bang.
symbol *sel_of(const atom *a, long k, long *skip)
{
    static symbol *s_int = VEK_SYM("int"), *s_float = VEK_SYM("float"), *s_list = VEK_SYM("list"),
                  *s_bang = VEK_SYM("bang");
    *skip = 0;
    if (k == 0)
        return s_bang;
    if (a[0].a_type == ATOM_SYM) {
        *skip = 1;
        return a[0].a_w.w_sym;
    }
    if (k == 1 && a[0].a_type == ATOM_LONG)
        return s_int;
    if (k == 1 && a[0].a_type == ATOM_FLOAT)
        return s_float;
    return s_list;
}

void *send_to_object(void *o, const atom *a, long k)
{
    long skip;
    symbol *sel = sel_of(a, k, &skip);
    return typedmess(o, sel, k - skip, a + skip);
}

// Makes the same choice as sel_of, but calls the typed outlet functions, so that a lone number
// travels as an int or float rather than as a list.
void *send_to_outlet(outlet *o, const atom *a, long k)
{
    if (k == 0)
        return outlet_bang(o);
    if (a[0].a_type == ATOM_SYM)
        return outlet_anything(o, a[0].a_w.w_sym, k - 1, a + 1);
    if (k == 1 && a[0].a_type == ATOM_LONG)
        return outlet_int(o, a[0].a_w.w_long);
    if (k == 1 && a[0].a_type == ATOM_FLOAT)
        return outlet_float(o, a[0].a_w.w_float);
    return outlet_list(o, VEK_SYM("list"), k, a);
}

/* A segment's atoms with their dollars substituted, in place for a few and
 * spilled for more. */
struct substituted {
    atom local[8];
    std::vector<atom> spill;
    const atom *fill(evalstate &st, const atom *av, long k)
    {
        atom *out = local;
        // Up to 8 atoms fit in local. For more, the vector is resized before its data pointer is
        // taken, because resizing may move it.
        if (k > 8) {
            spill.resize((size_t)k);
            out = spill.data();
        }
        for (long j = 0; j < k; j++)
            out[j] = substitute(st, av[j]);
        return out;
    }
};

// Lets eval_atoms leave a segment where it is when there is nothing to substitute.
inline bool has_dollar(const atom *a, long k)
{
    for (long j = 0; j < k; j++)
        if (a[j].a_type == ATOM_DOLLAR || a[j].a_type == ATOM_DOLLSYM)
            return true;
    return false;
}

} // namespace

/* Walks the atoms segment by segment (split at commas and semicolons). A
 * message named by its first symbol keeps that receiver for its comma
 * segments; an unbound name skips the message, and so does one the gate
 * (when given) refuses. A segment without dollars goes from av itself,
 * which the caller keeps still while the messages go. */
static void *eval_atoms(long n, const atom *av, long argc, const atom *argv, vek_evalmode mode, void *target,
                        binbuf_receivergate gate, void *gatearg)
{
    if (n <= 0 || !av)
        return nullptr;
    // The state is made once per evaluation, outside the loop, so that the serial is shared by its
    // segments.
    evalstate st{argc, argv, 0};
    void *result = nullptr;
    bool byname = (mode == VEK_EVAL_BYNAME);
    bool atstart = true;    /* at the first segment of a semicolon message */
    void *receiver = nullptr;
    bool skipmessage = false;
    substituted scratch;
    long i = 0;
    // Runs up to and including n, so the atoms after the last separator form a segment too. If the
    // array ends in a semicolon this last segment is empty, and the k > 0 tests below let it pass
    // without a send.
    while (i <= n) {
        long start = i;
        while (i < n && !is_separator(av[i].a_type))
            i++;
        // The end of the array counts as a semicolon.
        short sep = i < n ? av[i].a_type : (short)ATOM_SEMI;
        const atom *a = av + start;
        long k = i - start;
        // Done before the receiver is looked up, so a dollar can also supply the name: "$1 bang"
        // goes to the object named by the first argument.
        if (has_dollar(a, k))
            a = scratch.fill(st, a, k);
        // In "foo 1, 2; bar 3" the first segment finds foo and sends it 1, the second sends 2 to
        // the same receiver, and after the semicolon bar is looked up and gets 3.
        if (byname && atstart) {
            // Cleared at each new message, so a message that starts with an empty segment cannot
            // reach the receiver of the one before.
            receiver = nullptr;
            skipmessage = false;
            if (k > 0) {
                if (a[0].a_type == ATOM_SYM && a[0].a_w.w_sym) {
                    receiver = a[0].a_w.w_sym->thing;
                    if (!receiver) {
                        error("%s: no such object", a[0].a_w.w_sym->name);
                        // Remembered beyond this segment, so the comma segments of the same
                        // message are dropped as well.
                        skipmessage = true;
                    } else if (gate && !gate(gatearg, a[0].a_w.w_sym, k - 1, a + 1)) {
                        skipmessage = true;
                    }
                } else {
                    skipmessage = true;
                }
                // Drops the receiver's name. A name on its own leaves k at 0, which send_to_object
                // turns into a bang.
                a++;
                k--;
                if (receiver && !skipmessage)
                    result = send_to_object(receiver, a, k);
            }
        } else if (byname) {
            if (receiver && !skipmessage && k > 0)
                result = send_to_object(receiver, a, k);
        } else if (k > 0 && target) {
            result = mode == VEK_EVAL_OUTLET ? send_to_outlet((outlet *)target, a, k)
                                             : send_to_object(target, a, k);
        }
        atstart = (sep == ATOM_SEMI);
        // With an outlet as target only the first message goes out of it; from the first semicolon
        // on, messages are sent by name. "1, 2; foo 3" puts out 1 and 2, then sends 3 to foo.
        if (sep == ATOM_SEMI && mode == VEK_EVAL_OUTLET)
            byname = true;
        i++;
    }
    return result;
}

/* The atoms are copied first, so that a message that changes their buffer
 * cannot pull them away; a few on the stack, more on the heap. */
__attribute__((noinline)) static void *eval_copy(long n, const atom *av, long argc, const atom *argv,
                                                 vek_evalmode mode, void *target, binbuf_receivergate gate,
                                                 void *gatearg)
{
    atom local[16];
    std::vector<atom> spill;
    atom *copy = local;
    // The copy lasts until eval_atoms returns, which covers the whole chain of sends. A send may
    // clear or regrow the buffer that av points into.
    if (n > 16) {
        spill.assign(av, av + n);
        copy = spill.data();
    } else {
        std::memcpy(copy, av, (size_t)n * sizeof(atom));
    }
    return eval_atoms(n, copy, argc, argv, mode, target, gate, gatearg);
}

// The common entry of the evaluation functions below. The result is that of the last message sent,
// or null when nothing was sent.
void *vek_eval_atoms(long n, const atom *av, long argc, const atom *argv, vek_evalmode mode, void *target,
                     binbuf_receivergate gate, void *gatearg)
{
    if (n <= 0 || !av)
        return nullptr;
    if (mode == VEK_EVAL_OUTLET && target && n <= 16) {
        /* one message without dollars, the common message box: from a copy */
        atom local[16];
        long j = 0;
        for (; j < n; j++) {
            // A separator or dollar ends the attempt before anything has been sent, so the general
            // path can start again from the first atom.
            short t = av[j].a_type;
            if (is_separator(t) || t == ATOM_DOLLAR || t == ATOM_DOLLSYM)
                break;
            local[j] = av[j];
        }
        if (j == n)
            return send_to_outlet((outlet *)target, local, n);
    }
    return eval_copy(n, av, argc, argv, mode, target, gate, gatearg);
}

// Replaces the contents of out. On false out is empty, so a caller never sees part of a text;
// empty or null text is a success with no atoms.
bool vek_text_toatoms(const char *text, long length, long flags, std::vector<atom> &out)
{
    out.clear();
    if (!text || length <= 0)
        return true;
    long pos = 0;
    atom a;
    try {
        while (readatom_flags(nullptr, text, &pos, length, &a, flags))
            out.push_back(a);
    } catch (const std::bad_alloc &) {
        out.clear();
        return false;
    }
    return true;
}

// Writes runs of ordinary atoms with one call each and puts the separators in between. With lines
// set, the atoms foo 1 , 2 ; become "foo 1, 2;" and a line break.
static void atoms_text(long n, const atom *av, bool lines, std::string &out)
{
    long i = 0;
    // Tells whether the next item needs a blank before it. Separators are written without asking,
    // so they sit directly against the atom before them.
    bool needblank = false;
    while (i < n) {
        if (is_separator(av[i].a_type)) {
            bool semi = av[i].a_type == ATOM_SEMI;
            out += semi ? ';' : ',';
            i++;
            if (semi && lines) {
                out += '\n';
                needblank = false;
            } else {
                needblank = true;
            }
            continue;
        }
        if (is_emptysym(av[i])) { /* written as nothing it would vanish on reading */
            if (needblank)
                out += ' ';
            out += "\"\"";
            needblank = true;
            i++;
            continue;
        }
        // The run also stops at an empty symbol, so that the branch above can write it as a pair
        // of quotes.
        long j = i;
        while (j < n && !is_separator(av[j].a_type) && !is_emptysym(av[j]))
            j++;
        long size = 0;
        char *text = nullptr;
        // The flag asks for quotes around symbols that look like numbers, so that such a symbol is
        // not read back as a number.
        if (atom_gettext(j - i, av + i, &size, &text, ATOM_GETTEXT_QUOTENUMERIC) == 0 && text && *text) {
            if (needblank)
                out += ' ';
            out += text;
        }
        sysmem_freeptr(text);
        needblank = true;
        i = j;
    }
}

// *length is the text without the closing zero byte, while the handle is one byte larger. It is
// set to 0 first, so it holds 0 after a failure.
t_vek_err vek_atoms_tohandle(long n, const atom *av, bool lines, t_handle h, long *length)
{
    if (length)
        *length = 0;
    if (!h)
        return VEK_ERR_INVALID_PTR;
    std::string out;
    try {
        atoms_text(n, av, lines, out);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (!vek_text_tohandle(out, h))
        return VEK_ERR_OUT_OF_MEMORY;
    if (length)
        *length = (long)out.size();
    return 0;
}

// Resizes the handle to the text plus a zero byte, so *h can be used as a C string afterwards; an
// empty text gives a handle of one byte. The handle remains the caller's.
bool vek_text_tohandle(const std::string &text, t_handle h)
{
    if (!h)
        return false;
    if (sysmem_resizehandle(h, (long)text.size() + 1) != 0 || !*h)
        return false;
    std::memcpy(*h, text.data(), text.size());
    (*h)[text.size()] = 0;
    return true;
}

/* ---- the object ---- */

extern "C" void binbuf_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("binbuf", nullptr, (method)binbuf_destroy, (long)sizeof(binbuf), nullptr, 0, 0);
        if (!c)
            return;
        class_setflags(c, CLASS_FLAG_SMALLHEADER);
        class_register(VEK_SYM("nobox"), c);
        // Set last, after registration. If the class could not be made this stays null, and
        // binbuf_new returns null.
        g_binbuf_class = c;
    });
}

extern "C" binbuf *binbuf_new(void)
{
    binbuf_initclass();
    if (!g_binbuf_class)
        return nullptr;
    return (binbuf *)object_alloc(g_binbuf_class);
}

extern "C" void binbuf_clear(binbuf *x)
{
    if (!x)
        return;
    x->b_n = 0;
    changed(x);
}

extern "C" long binbuf_countatoms(binbuf *x)
{
    return x ? x->b_n : 0;
}

// Adds one whole message: "#0" to "#9" become placeholders and a semicolon follows, even when argc
// is 0. binbuf_append does neither.
extern "C" void binbuf_insert(binbuf *x, symbol *ignored, long argc, const atom *argv)
{
    (void)ignored;
    if (!x)
        return;
    if (argc > BINBUF_MAXATOMS) {
        warn("message too long");
        argc = BINBUF_MAXATOMS;
    }
    append_atoms(x, argc, argv, true);
    append_semi(x);
}

// Each of the letters l, f, s and o takes one argument, and other characters in fmt are passed
// over without taking one. The atoms go through binbuf_insert, so a symbol "#1" turns into a
// placeholder here too.
extern "C" void binbuf_valistinsert(binbuf *x, const char *fmt, va_list args)
{
    if (!x || !fmt)
        return;
    std::vector<atom> v;
    for (const char *p = fmt; *p; p++) {
        atom a;
        switch (*p) {
        case 'l': atom_setlong(&a, va_arg(args, int)); break;
        // A float passed through variable arguments arrives as a double, so it must be fetched as
        // one.
        case 'f': atom_setfloat(&a, (float)va_arg(args, double)); break;
        case 's': atom_setsym(&a, va_arg(args, symbol *)); break;
        case 'o': atom_setobj(&a, va_arg(args, void *)); break;
        default: continue;
        }
        v.push_back(a);
    }
    binbuf_insert(x, nullptr, (long)v.size(), v.data());
}

extern "C" void binbuf_vinsert(binbuf *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    binbuf_valistinsert(x, fmt, args);
    va_end(args);
}

extern "C" void binbuf_insq(binbuf *x, long one, const atom *a)
{
    (void)one;
    if (x && a)
        append_atoms(x, 1, a, false);
}

extern "C" void binbuf_set(binbuf *x, symbol *ignored, long argc, const atom *argv)
{
    (void)ignored;
    if (!x)
        return;
    x->b_n = 0;
    append_atoms(x, argc, argv, false);
    // append_atoms returns before it marks the change when there is nothing to add, and setting an
    // empty list still has to drop the cached layout.
    changed(x);
}

extern "C" void binbuf_append(binbuf *x, symbol *ignored, long argc, const atom *argv)
{
    (void)ignored;
    if (x)
        append_atoms(x, argc, argv, false);
}

/* The read position is (message number, index of the next atom in the whole buffer). */
extern "C" long binbuf_getatom(binbuf *x, long *msgindex, long *atomindex, atom *out)
{
    if (!x || !msgindex || !atomindex || !out || *atomindex < 0 || *atomindex >= x->b_n)
        return 1;
    *out = x->b_vec[*atomindex];
    if (out->a_type == ATOM_SEMI)
        (*msgindex)++;
    (*atomindex)++;
    return 0;
}

extern "C" long binbuf_getint32(binbuf *x, long *msgindex, long *atomindex, t_int32 *out)
{
    if (!x || !msgindex || !atomindex || !out || *atomindex < 0 || *atomindex >= x->b_n)
        return 1;
    const atom &a = x->b_vec[*atomindex];
    // Stops in front of a separator without moving, so a loop that reads integers cannot run on
    // into the next message.
    if (is_separator(a.a_type))
        return 1;
    *out = (t_int32)atom_getlong(&a);
    (*atomindex)++;
    return 0;
}

// Moves to the atom behind the next semicolon. If none is left it returns 1 and the position stays
// where it was.
extern "C" long binbuf_getsemi(binbuf *x, long *msgindex, long *atomindex)
{
    if (!x || !msgindex || !atomindex || *atomindex < 0)
        return 1;
    for (long i = *atomindex; i < x->b_n; i++) {
        if (x->b_vec[i].a_type == ATOM_SEMI) {
            *atomindex = i + 1;
            (*msgindex)++;
            return 0;
        }
    }
    return 1;
}

// Hands the caller a copy of its own from sysmem_newptr, so later changes to the buffer do not
// touch it. An empty buffer is a success with a null pointer and a count of 0.
extern "C" long binbuf_getatoms(binbuf *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return VEK_ERR_INVALID_PTR;
    *count = 0;
    *atoms = nullptr;
    if (x->b_n == 0)
        return 0;
    atom *v = (atom *)sysmem_newptr(x->b_n * (long)sizeof(atom));
    if (!v)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(v, x->b_vec, (size_t)x->b_n * sizeof(atom));
    *count = x->b_n;
    *atoms = v;
    return 0;
}

// The pointer belongs to the buffer and must not be freed. It may move when the layout is rebuilt
// after a change, so fetch it again after changing the buffer.
extern "C" const unsigned char *binbuf_storage(binbuf *x, long *bytes)
{
    if (bytes)
        *bytes = 0;
    if (!x)
        return nullptr;
    if (!x->b_storeok) {
        long payloads = 0;
        for (long i = 0; i < x->b_n; i++)
            payloads += has_payload(x->b_vec[i].a_type);
        // Eight bytes of count, one type byte per atom, a zero byte, then eight bytes for each
        // payload. "foo 1;" has 3 atoms and 2 payloads: 8 + 3 + 1 + 16 = 28.
        long size = 8 + x->b_n + 1 + 8 * payloads;
        unsigned char *s = (unsigned char *)std::realloc(x->b_store, (size_t)size);
        if (!s)
            return nullptr;
        x->b_store = s;
        t_atom_long count = x->b_n;
        std::memcpy(s, &count, 8);
        unsigned char *types = s + 8;
        unsigned char *pay = types + x->b_n + 1;
        for (long i = 0; i < x->b_n; i++) {
            const atom &a = x->b_vec[i];
            types[i] = (unsigned char)a.a_type;
            if (has_payload(a.a_type)) {
                // The payloads start right behind the type bytes, at an offset that need not be a
                // multiple of 8 (12 in the example above), hence memcpy and not a store through a
                // typed pointer.
                std::memcpy(pay, &a.a_w, 8);
                pay += 8;
            }
        }
        types[x->b_n] = 0;
        x->b_storebytes = size;
        x->b_storeok = 1;
    }
    if (bytes)
        *bytes = x->b_storebytes;
    return x->b_store;
}

extern "C" t_vek_err binbuf_text(binbuf *x, t_handle text, long size)
{
    if (!x || !text)
        return VEK_ERR_INVALID_PTR;
    // A leading byte order mark is stepped over, as it would otherwise become part of the first
    // atom.
    long bom = charset_utf8_bomlength(*text, size);
    return parse_into(x, *text + bom, size - bom) ? 0 : VEK_ERR_OUT_OF_MEMORY;
}

extern "C" t_vek_err binbuf_totext(binbuf *x, t_handle text, long *size)
{
    if (size)
        *size = 0;
    if (!x)
        return VEK_ERR_INVALID_PTR;
    return vek_atoms_tohandle(x->b_n, x->b_vec, true, text, size);
}

/* ---- the old binary form ---- */

namespace {

const char kMagic[4] = {'p', 'v', 'e', 'k'};

// Writes the low byte first whatever the byte order of the machine, matching reader::u32.
void put32(std::string &s, t_uint32 v)
{
    for (int i = 0; i < 4; i++)
        s.push_back((char)((v >> (8 * i)) & 0xff));
}

void put64(std::string &s, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        s.push_back((char)((v >> (8 * i)) & 0xff));
}

// Reads little-endian values up to end. After the first shortage ok stays false and later reads
// return 0 without moving, so a caller can read several values and check ok once.
struct reader {
    const unsigned char *p, *end;
    bool ok = true;
    bool need(size_t n)
    {
        // Compares with the bytes left instead of computing p + n, which might run past the end
        // for a large n.
        if (ok && (size_t)(end - p) >= n)
            return true;
        ok = false;
        return false;
    }
    t_uint32 u32()
    {
        if (!need(4))
            return 0;
        t_uint32 v = (t_uint32)p[0] | ((t_uint32)p[1] << 8) | ((t_uint32)p[2] << 16) | ((t_uint32)p[3] << 24);
        p += 4;
        return v;
    }
    uint64_t u64()
    {
        if (!need(8))
            return 0;
        uint64_t v = 0;
        // Goes from the highest byte down, so the first byte in the data ends up lowest, as put64
        // wrote it.
        for (int i = 7; i >= 0; i--)
            v = (v << 8) | p[i];
        p += 8;
        return v;
    }
};

} // namespace

// Looks only at the first eight bytes: the version 2 or 3 as a little-endian 32-bit number, then
// the four magic bytes. The rest may still be refused by binbuf_frombinary.
extern "C" long binbuf_isbinary(const char *data, long size)
{
    if (!data || size < 8)
        return 0;
    const unsigned char *d = (const unsigned char *)data;
    return (d[0] == 2 || d[0] == 3) && !d[1] && !d[2] && !d[3] && !std::memcmp(d + 4, kMagic, 4);
}

// Layout: version, magic, symbol count, atom count, the symbols with their lengths, the type
// bytes, the payloads and a checksum. "foo 1;" takes 16 + 7 + 3 + 12 + 4 = 42 bytes.
extern "C" t_vek_err binbuf_tobinary(binbuf *x, t_handle out, long *size)
{
    if (size)
        *size = 0;
    if (!x || !out)
        return VEK_ERR_INVALID_PTR;
    std::string head, syms, types, pay;
    try {
        std::vector<symbol *> table;
        std::vector<std::pair<symbol *, t_uint32>> index; /* small open table keyed by symbol */
        size_t mask = 63;
        index.assign(mask + 1, {nullptr, 0});
        // Gives each distinct symbol the number of its first appearance, which is also its place
        // in table, so a symbol used many times is written once.
        auto symindex = [&](symbol *s) -> t_uint32 {
            // The mask works because the table size is a power of two. A search ends at a free
            // slot, and the growth below makes sure there are free ones.
            size_t h = ((uintptr_t)s >> 4) & mask;
            while (index[h].first && index[h].first != s)
                h = (h + 1) & mask;
            if (index[h].first)
                return index[h].second;
            t_uint32 id = (t_uint32)table.size();
            table.push_back(s);
            index[h] = {s, id};
            // Keeps the table at most about half full. With 64 slots the 32nd symbol triggers
            // growth, as 64 > 63, and the mask becomes 127.
            if (table.size() * 2 > mask) { /* grow and rehash */
                mask = mask * 2 + 1;
                std::vector<std::pair<symbol *, t_uint32>> bigger(mask + 1, {nullptr, 0});
                for (auto &e : index) {
                    if (!e.first)
                        continue;
                    size_t g = ((uintptr_t)e.first >> 4) & mask;
                    while (bigger[g].first)
                        g = (g + 1) & mask;
                    bigger[g] = e;
                }
                index.swap(bigger);
            }
            return id;
        };
        for (long i = 0; i < x->b_n; i++) {
            atom a = x->b_vec[i];
            // An object pointer means nothing in a file, so its text is stored as a symbol. The
            // change is made to the copy a, and the buffer keeps the object.
            if (a.a_type == ATOM_OBJ) {
                std::string text;
                atom_text_of(&a, text);
                a.a_type = ATOM_SYM;
                a.a_w.w_sym = gensym(text.c_str());
            }
            types.push_back((char)a.a_type);
            switch (a.a_type) {
            case ATOM_LONG:
            case ATOM_DOLLAR: put64(pay, (uint64_t)a.a_w.w_long); break;
            case ATOM_FLOAT: {
                uint64_t bits;
                std::memcpy(&bits, &a.a_w.w_float, 8);
                put64(pay, bits);
                break;
            }
            case ATOM_SYM:
            // Symbols take four bytes here, an index into the table, against eight for numbers.
            // The reader must know the type to know the width.
            case ATOM_DOLLSYM: put32(pay, symindex(a.a_w.w_sym ? a.a_w.w_sym : VEK_SYM(""))); break;
            default: break;
            }
        }
        for (symbol *s : table) {
            size_t len = std::strlen(s->name);
            put32(syms, (t_uint32)len);
            syms.append(s->name, len);
        }
        put32(head, BINBUF_BINARY_VERSION);
        head.append(kMagic, 4);
        put32(head, (t_uint32)table.size());
        put32(head, (t_uint32)x->b_n);
        head += syms;
        head += types;
        head += pay;
        // Has to come last, as the checksum covers all the bytes before it.
        put32(head, (t_uint32)crc32_z(0L, (const Bytef *)head.data(), head.size()));
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (sysmem_resizehandle(out, (long)head.size()) != 0 || !*out)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*out, head.data(), head.size());
    if (size)
        *size = (long)head.size();
    return 0;
}

/* Every count is checked against the bytes that remain before anything is
 * allocated for it, so a damaged file cannot ask for more memory than its
 * own size suggests. */
extern "C" t_vek_err binbuf_frombinary(binbuf *x, const char *data, long size)
{
    if (!x || !data)
        return VEK_ERR_INVALID_PTR;
    if (!binbuf_isbinary(data, size))
        return VEK_ERR_GENERIC;
    const unsigned char *d = (const unsigned char *)data;
    long body = size;
    if (d[0] == 3) {
        // The test above guarantees only 8 bytes. Without this one, taking off the checksum could
        // put the end in front of the place where reading starts.
        if (size < 12)
            return VEK_ERR_GENERIC;
        body = size - 4;
        const unsigned char *c = d + body;
        t_uint32 stored = (t_uint32)c[0] | ((t_uint32)c[1] << 8) | ((t_uint32)c[2] << 16) | ((t_uint32)c[3] << 24);
        // Version 3 ends in a checksum over everything before it; version 2 has none and goes
        // straight on to the checks of its structure.
        if ((t_uint32)crc32_z(0L, d, (size_t)body) != stored)
            return VEK_ERR_GENERIC;
    }
    reader r{d + 8, d + body};
    t_uint32 nsyms = r.u32();
    t_uint32 natoms = r.u32();
    // A symbol takes at least the 4 bytes of its length and an atom at least its type byte. With
    // 40 bytes left, more than 10 symbols or 40 atoms are refused.
    if (!r.ok || nsyms > (size_t)(r.end - r.p) / 4 || natoms > (size_t)(r.end - r.p))
        return VEK_ERR_GENERIC;
    // The atoms are gathered apart from x, so data that is refused leaves the old contents of the
    // buffer untouched.
    std::vector<atom> v;
    try {
        std::vector<symbol *> table;
        table.reserve(nsyms);
        std::string name;
        for (t_uint32 i = 0; i < nsyms && r.ok; i++) {
            t_uint32 len = r.u32();
            if (!r.need(len))
                break;
            name.assign((const char *)r.p, len);
            r.p += len;
            // gensym takes a C string and would cut the name at the zero byte, giving a different
            // symbol.
            if (name.find('\0') != std::string::npos)
                return VEK_ERR_GENERIC;
            table.push_back(gensym(name.c_str()));
        }
        // Also catches a failure in the symbol loop, since need returns false once ok is false.
        if (!r.need(natoms))
            return VEK_ERR_GENERIC;
        const unsigned char *types = r.p;
        r.p += natoms;
        v.reserve(natoms);
        for (t_uint32 i = 0; i < natoms && r.ok; i++) {
            atom a;
            a.a_type = types[i];
            a.a_w.w_long = 0;
            switch (a.a_type) {
            case ATOM_LONG:
            case ATOM_DOLLAR: a.a_w.w_long = (t_atom_long)r.u64(); break;
            case ATOM_FLOAT: {
                uint64_t bits = r.u64();
                std::memcpy(&a.a_w.w_float, &bits, 8);
                break;
            }
            case ATOM_SYM:
            case ATOM_DOLLSYM: {
                t_uint32 id = r.u32();
                // Guards the table access below, also when the read came up short and returned 0
                // while the table is empty.
                if (id >= table.size())
                    return VEK_ERR_GENERIC;
                a.a_w.w_sym = table[id];
                break;
            }
            case ATOM_SEMI:
            case ATOM_COMMA: break;
            // Objects end up here as well, since binbuf_tobinary never writes that type.
            default: return VEK_ERR_GENERIC;
            }
            v.push_back(a);
        }
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    // Bytes left over are refused too: the counts must account for the data exactly.
    if (!r.ok || r.p != r.end)
        return VEK_ERR_GENERIC;
    return replace_atoms(x, v) ? 0 : VEK_ERR_OUT_OF_MEMORY;
}

/* ---- files ---- */

extern "C" t_vek_err binbuf_read(binbuf *x, const char *name, short path, long binary)
{
    if (!x || !name)
        return VEK_ERR_INVALID_PTR;
    _filestruct *f = nullptr;
    t_vek_err err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    if (err || !f) {
        if (!err)
            err = VEK_ERR_GENERIC;
        vek_setlastfileerror(err);
        return err;
    }
    t_handle h = nullptr;
    err = sysfile_readtohandle(f, &h);
    sysfile_close(f);
    if (!err) {
        const char *p = h ? *h : nullptr;
        long n = h ? sysmem_handlesize(h) : 0;
        if (binary && binbuf_isbinary(p, n)) {
            err = binbuf_frombinary(x, p, n);
        } else {
            if (n >= 3 && !std::memcmp(p, "\xEF\xBB\xBF", 3)) {
                p += 3;
                n -= 3;
            }
            // An empty file is no error and leaves an empty buffer.
            err = parse_into(x, p, n) ? 0 : VEK_ERR_OUT_OF_MEMORY;
        }
    }
    if (h)
        sysmem_freehandle(h);
    // Reported after the handle has been freed, and for errors of parsing as well as of reading.
    if (err)
        vek_setlastfileerror(err);
    return err;
}

extern "C" t_vek_err binbuf_write(binbuf *x, const char *name, short path, long binary)
{
    if (!x || !name)
        return VEK_ERR_INVALID_PTR;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return VEK_ERR_OUT_OF_MEMORY;
    long size = 0;
    t_vek_err err = binary ? binbuf_tobinary(x, h, &size) : binbuf_totext(x, h, &size);
    // Writes size bytes, not the size of the handle, because the text form has a closing zero byte
    // that must not reach the file.
    if (!err && path_writefile_safely(name, path, *h, size) != 0)
        err = VEK_ERR_GENERIC;
    sysmem_freehandle(h);
    if (err)
        vek_setlastfileerror(err);
    return err;
}

/* ---- evaluation entries ---- */

extern "C" void *binbuf_eval(binbuf *x, long argc, const atom *argv, void *receiver)
{
    if (!x)
        return nullptr;
    // Without a receiver each message names its own; with one, all the segments go to it and
    // semicolons separate like commas.
    return vek_eval_atoms(x->b_n, x->b_vec, argc, argv, receiver ? VEK_EVAL_RECEIVER : VEK_EVAL_BYNAME, receiver);
}

// Sends by name only, so that the gate has a name to judge for each message whose receiver was
// found.
extern "C" void *binbuf_eval_gated(binbuf *x, long argc, const atom *argv, binbuf_receivergate gate, void *arg)
{
    if (!x)
        return nullptr;
    return vek_eval_atoms(x->b_n, x->b_vec, argc, argv, VEK_EVAL_BYNAME, nullptr, gate, arg);
}

extern "C" void *binbuf_eval_dynamic(binbuf *x, long argc, const atom *argv, outlet *target, long flags)
{
    (void)flags;
    if (!x)
        return nullptr;
    return vek_eval_atoms(x->b_n, x->b_vec, argc, argv, target ? VEK_EVAL_OUTLET : VEK_EVAL_BYNAME, target);
}

extern "C" void binbuf_set_patcherbuilder(binbuf_patcherbuilder fn)
{
    g_builder.store(fn);
}

static void *build_patcher(binbuf *x, long argc, const atom *argv)
{
    binbuf_patcherbuilder fn = g_builder.load();
    // Loaded once into a local, so the pointer that is tested is the one that is called, even if
    // another thread replaces it in between. Without a builder the result is null.
    return fn && x ? fn(x, argc, argv) : nullptr;
}

extern "C" void *binbuf_make(binbuf *x, long argc, const atom *argv, long reserved)
{
    (void)reserved;
    return build_patcher(x, argc, argv);
}

/* Old patcher text: an optional "vek v2;" header, then "#N vpatcher ...". */
extern "C" long binbuf_chkload(binbuf *x)
{
    if (!x)
        return 0;
    const atom *a = x->b_vec;
    long n = x->b_n, i = 0;
    // Checks the index first, so it can be asked about places past the end of a short or empty
    // buffer.
    auto issym = [&](long k, const char *s) {
        return k < n && a[k].a_type == ATOM_SYM && a[k].a_w.w_sym && !std::strcmp(a[k].a_w.w_sym->name, s);
    };
    // The header counts only as a whole, with its semicolon; then the patcher must begin at atom
    // 3, otherwise at atom 0.
    if (issym(0, "vek") && issym(1, "v2") && n > 2 && a[2].a_type == ATOM_SEMI)
        i = 3;
    return issym(i, "#N") && issym(i + 1, "vpatcher");
}

extern "C" void *binbuf_loadeval(binbuf *x, long argc, const atom *argv, long flags)
{
    (void)flags;
    if (!binbuf_chkload(x))
        return nullptr;
    return build_patcher(x, argc, argv);
}

extern "C" long bf_newformat(const char *name, short path, long *flag)
{
    if (flag)
        *flag = 0;
    _filestruct *f = nullptr;
    long err = name ? (long)path_opensysfile(name, path, &f, PATH_READ_PERM) : (long)VEK_ERR_INVALID_PTR;
    if (!err && !f)
        err = VEK_ERR_GENERIC;
    unsigned char head[4] = {0, 0, 0, 0};
    if (!err) {
        long count = 4;
        err = sysfile_read(f, &count, head);
        // A file shorter than four bytes is a failure here, even though the read itself succeeded.
        if (!err && count != 4)
            err = SYSFILE_ERR_EOF;
        sysfile_close(f);
    }
    if (err) {
        vek_setlastfileerror(err);
        error("%s: error %d opening file", name ? name : "", (int)err);
        return 1;
    }
    // The flag is 0 when the fourth byte is 1, and 1 otherwise. The return value speaks only of
    // success, so it has to be checked before the flag.
    if (flag)
        *flag = head[3] != 1;
    return 0;
}

extern "C" void *bf_fastload(const char *name, short path, long flag, long argc, const atom *argv)
{
    (void)flag;
    // Asked first so that no file is read when there is nothing to build with.
    if (!g_builder.load())
        return nullptr;
    binbuf *b = binbuf_new();
    if (!b)
        return nullptr;
    void *result = binbuf_read(b, name, path, 1) == 0 ? build_patcher(b, argc, argv) : nullptr;
    // The buffer lives only for this call, whether or not reading worked, so the builder must not
    // keep a pointer to it or its atoms.
    freeobject(b);
    return result;
}
