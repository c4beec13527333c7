/* The window-word protocol of patchers ("window flags nogrow", "window
 * size 100 100 400 300", "window exec") and the legacy window lines that
 * old-format patchers hold.
 *
 * Words collect as pending state and nothing applies before "exec"; exec
 * applies them with recreation of the desktop window deferred, so however
 * many style words were pending the native window is recreated once. */
#include "ui/windows/jwind_private.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "objects/patcherboxes.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {


// Words are kept in order of arrival, and since exec applies them in that order, the last of two
// opposite words wins. Once JWIND_MAXPENDING words (20) are waiting, further ones are dropped
// without a message.
void add_pending(t_jwind *x, symbol *word)
{
    if (x->w_pendingcount < JWIND_MAXPENDING)
        x->w_pending[x->w_pendingcount++] = word;
}

/* ---- collecting ---- */

void jw_flags(t_jwind *x, void *, long argc, atom *argv)
{
    // Stops at the first argument that is not a symbol: "flags grow 3 nozoom" collects "grow"
    // alone.
    for (long i = 0; i < argc && atom_gettype(argv + i) == ATOM_SYM; ++i)
        add_pending(x, atom_getsym(argv + i));
}

// These four words join the same list as the arguments of "flags", so "window title" and "window
// flags title" have the same effect at exec.
void jw_title(t_jwind *x, void *, long, atom *) { add_pending(x, VEK_SYM("title")); }
void jw_notitle(t_jwind *x, void *, long, atom *) { add_pending(x, VEK_SYM("notitle")); }
void jw_menu(t_jwind *x, void *, long, atom *) { add_pending(x, VEK_SYM("menu")); }
void jw_nomenu(t_jwind *x, void *, long, atom *) { add_pending(x, VEK_SYM("nomenu")); }

// Asks for the maximised state, and so does not queue the style word "zoom", which sets the
// haszoom attribute. A zero or missing argument means restore.
void jw_zoom(t_jwind *x, void *, long argc, atom *argv)
{
    add_pending(x, argc > 0 && atom_getlong(argv) ? VEK_SYM("maximize") : VEK_SYM("restore"));
}

// Turns left, top, right, bottom into left, top, width, height: "size 100 100 400 300" is held as
// 100 100 300 200. There is one slot, so a later "size" or "windowrect" replaces an earlier one. A
// call without exactly four arguments changes nothing.
void pending_rect(t_jwind *x, long argc, atom *argv, char kind)
{
    if (argc != 4 || !argv)
        return;
    x->w_pendingrect[0] = argv[0];
    x->w_pendingrect[1] = argv[1];
    atom_setlong(x->w_pendingrect + 2, atom_getlong(argv + 2) - atom_getlong(argv));
    atom_setlong(x->w_pendingrect + 3, atom_getlong(argv + 3) - atom_getlong(argv + 1));
    x->w_pendingrectkind = kind;
}

// The kind recorded here decides which owner attribute exec sets, "rect" for size and "windowrect"
// for the other.
void jw_size(t_jwind *x, void *, long argc, atom *argv) { pending_rect(x, argc, argv, JWIND_RECT_SIZE); }
void jw_windowrect(t_jwind *x, void *, long argc, atom *argv) { pending_rect(x, argc, argv, JWIND_RECT_WINDOWRECT); }

/* ---- size limits ---- */

void read_limits(long argc, atom *argv, int limits[4])
{
    // In the order minimum width, minimum height, maximum width, maximum height. Missing arguments
    // take these defaults and every value is held between 5 and 32768, so "constrain 2 100" gives
    // 5, 100, 32768, 32768.
    const int defaults[4] = {50, 50, 32768, 32768};
    for (int i = 0; i < 4; ++i) {
        long v = i < argc && argv ? (long)atom_getlong(argv + i) : defaults[i];
        limits[i] = (int)std::min(std::max(v, 5L), 32768L);
    }
}

// Limits act at once and do not wait for exec. Without a desktop window they are not passed on.
void give_constrainer(t_jwind *x, const int l[4])
{
    if (auto *w = jwind_desktop(x))
        w->getPatcherConstrainer().setSizeLimits(l[0], l[1], l[2], l[3]);
}

void jw_constrain(t_jwind *x, void *, long argc, atom *argv)
{
    int limits[4];
    read_limits(argc, argv, limits);
    // All zeros mean that no content limits are set, and jwind_savewindow then writes a
    // "constrain" line. Real limits are never below 5, so zero cannot be mistaken for one.
    std::fill(x->w_contentlimits, x->w_contentlimits + 4, 0);
    give_constrainer(x, limits);
}

void jw_constraincontent(t_jwind *x, void *, long argc, atom *argv)
{
    int limits[4];
    read_limits(argc, argv, limits);
    // The limits are recorded before the frame is added. Saving the enlarged numbers would add the
    // frame once more each time the line was read back.
    std::copy(limits, limits + 4, x->w_contentlimits);
    // Starts as an empty border, so without a peer or a known frame size the content limits are
    // used unchanged.
    juce::BorderSize<int> frame;
    if (auto *peer = jwind_desktop(x) ? jwind_desktop(x)->getPeer() : nullptr)
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    // The constrainer works on the whole window, so widths grow by the side borders and heights by
    // the top and bottom. With a frame of 28 at the top only, a minimum of 200 by 100 becomes 200
    // by 128.
    limits[0] += frame.getLeftAndRight();
    limits[2] += frame.getLeftAndRight();
    limits[1] += frame.getTopAndBottom();
    limits[3] += frame.getTopAndBottom();
    give_constrainer(x, limits);
}

/* ---- exec ---- */

void apply_pending_rect(t_jwind *x)
{
    object *owner = x->w_assoc;
    char kind = x->w_pendingrectkind;
    // Cleared before the owner is checked, so a pending rectangle is used by one exec at most.
    // Without an owner it is discarded.
    x->w_pendingrectkind = JWIND_RECT_NONE;
    if (!owner || kind == JWIND_RECT_NONE)
        return;
    if (kind == JWIND_RECT_WINDOWRECT) {
        object_attr_setvalueof(owner, VEK_SYM("windowrect"), 4, x->w_pendingrect);
        return;
    }
    // Only the "size" form sets this flag, and it does so first, so that the owner already holds
    // it when the rectangle arrives.
    object_attr_setlong(owner, VEK_SYM("inhibitosboundsconstraints"), 1);
    object_attr_setvalueof(owner, VEK_SYM("rect"), 4, x->w_pendingrect);
}

void set_char(t_jwind *x, const char *attr, long v) { object_attr_setlong(x, gensym(attr), v); }

// One style word and the value it gives to a window attribute. Opposite words are two rows on the
// same attribute.
struct wordrow {
    const char *word;
    const char *attr;
    long value;
};
const wordrow s_words[] = {
    {"nofloat", "floating", 0}, {"float", "floating", 1},      {"notitle", "hastitlebar", 0},
    {"title", "hastitlebar", 1}, {"nozoom", "haszoom", 0},     {"zoom", "haszoom", 1},
    {"noclose", "hasclose", 0}, {"close", "hasclose", 1},      {"nominimize", "hasminimize", 0},
    {"minimize", "hasminimize", 1}, {"nohud", "ishud", 0},     {"hud", "ishud", 1},
    {"nomenu", "hasmenu", 0},    {"menu", "hasmenu", 1},
};

void apply_word(t_jwind *x, symbol *word)
{
    // Handled apart from the table because one word sets three attributes: the grow box and both
    // scroll bars change together.
    if (word == VEK_SYM("nogrow") || word == VEK_SYM("grow")) {
        long v = word == VEK_SYM("grow");
        for (const char *attr : {"hasgrow", "hashorizscroll", "hasvertscroll"})
            set_char(x, attr, v);
        return;
    }
    if (word == VEK_SYM("maximize") || word == VEK_SYM("restore")) {
        // Maximising is a state of the native window, not an attribute. If there is no peer yet,
        // the word is dropped and not kept for later.
        if (jwind_desktop(x) && jwind_desktop(x)->getPeer())
            jwind_desktop(x)->setMaximised(word == VEK_SYM("maximize"));
        return;
    }
    // The table holds plain strings, hence the comparison by content. A word found in no row has
    // no effect.
    for (const wordrow &r : s_words)
        if (!std::strcmp(r.word, word->name)) {
            set_char(x, r.attr, r.value);
            return;
        }
}

void jw_exec(t_jwind *x, void *, long, atom *)
{
    // The new rectangle goes in before the position is measured. Measured earlier, the old
    // position would be put back at the end and undo the requested size.
    apply_pending_rect(x);
    VekTopLevelWindow *w = jwind_desktop(x);
    /* a style that takes the menu bar away (or gives one) leaves the canvas where it was: the
       owner's view on the screen when the window holds it, else the window's content area (a
       view not in the window yet answers its place in its frame) */
    object *owner = x->w_assoc;
    atom kept[4];
    long nkept = 0;
    std::optional<juce::Rectangle<int>> keptArea;
    // With no words pending neither branch runs and nothing is put back, so an exec that only has
    // a size sets the rectangle once.
    if (w && !w->getContentComponent() && x->w_pendingcount > 0)
        keptArea = w->getContentComponentBoundsForBounds(w->getBounds());
    else if (owner && x->w_pendingcount > 0) {
        atom *av = nullptr;
        // The attribute hands back an array that this function must free, so the values are copied
        // out first. A failed read or a count other than four sets nkept to 0, which turns off the
        // restore below.
        if (object_attr_getvalueof(owner, VEK_SYM("rect"), &nkept, &av) == VEK_ERR_NONE && nkept == 4)
            std::copy(av, av + 4, kept);
        else
            nkept = 0;
        sysmem_freeptr(av);
    }
    if (w)
        w->setRecreateDisabled(true);
    for (t_atom_long i = 0; i < x->w_pendingcount; ++i)
        apply_word(x, x->w_pending[i]);
    // Recreation is allowed again before the position is put back, so that the bounds are worked
    // out for the window in its new style.
    if (w)
        w->setRecreateDisabled(false);
    if (keptArea)
        w->setBounds(w->getBoundsForContentComponentBounds(keptArea->toDouble()));
    else if (nkept == 4)
        object_attr_setvalueof(owner, VEK_SYM("rect"), 4, kept);
    x->w_pendingcount = 0;
}

/* ---- queries, answered through the handling thispatcher ---- */

void output_window(long argc, atom *argv)
{
    // Without a handling thispatcher there is no outlet, and the answer is dropped.
    if (outlet *out = thispatcher_getoutlet1())
        outlet_anything(out, VEK_SYM("window"), argc, argv);
}

// Gives corners, the form that "size" and "windowrect" take, so an answer can be sent back as a
// command. Origin and extent are cut to whole numbers separately: left 10.6 with width 20.6 gives
// 10 and 30, although the sum is 31.2.
void output_rect_words(symbol *word, double l, double t, double w, double h)
{
    atom a[5];
    atom_setsym(a, word);
    t_atom_long left = (t_atom_long)l, top = (t_atom_long)t;
    atom_setlong(a + 1, left);
    atom_setlong(a + 2, top);
    atom_setlong(a + 3, left + (t_atom_long)w);
    atom_setlong(a + 4, top + (t_atom_long)h);
    output_window(5, a);
}

void jw_gettitle(t_jwind *x, void *, long, atom *)
{
    atom a;
    // Reads the attribute as it stands now. A "title" or "notitle" still waiting for exec does not
    // show.
    atom_setsym(&a, object_attr_getlong(x, VEK_SYM("hastitlebar")) ? VEK_SYM("title") : VEK_SYM("notitle"));
    output_window(1, &a);
}

void jw_getsize(t_jwind *x, void *patcher, long, atom *)
{
    _rect r = {};
    // Without an owner view the size comes from the patcher's default rectangle.
    t_vek_err err = x->w_assoc ? patcherview_get_rect(x->w_assoc, &r)
                               : jpatcher_get_defrect((_jpatcher *)patcher, &r);
    if (err == VEK_ERR_NONE)
        output_rect_words(VEK_SYM("size"), r.x, r.y, r.width, r.height);
}

void owner_rect_words(t_jwind *x, const char *attr, symbol *word)
{
    double r[4] = {0, 0, 0, 0};
    // The two failures differ: without an owner the word goes out with four zeros, while an owner
    // that does not give four numbers produces no answer.
    if (x->w_assoc && object_attr_getdouble_array(x->w_assoc, gensym(attr), 4, r) != 4)
        return;
    output_rect_words(word, r[0], r[1], r[2], r[3]);
}

void jw_getwindowrect(t_jwind *x, void *, long, atom *) { owner_rect_words(x, "windowrect", VEK_SYM("windowrect")); }

void jw_getvisiblecanvasrect(t_jwind *x, void *, long, atom *)
{
    owner_rect_words(x, "visiblecanvasrect", VEK_SYM("visiblecanvasrect"));
}

struct styleword {
    int bit;
    const char *on, *off;
};
// The order of the rows is the order of the words in the answer to "getflags".
const styleword s_stylewords[] = {
    {0x10, "grow", "nogrow"},   {0x80, "close", "noclose"},    {0x40, "zoom", "nozoom"},
    {VekTopLevelWindow::floatingStyle, "float", "nofloat"},    {0x20, "minimize", "nominimize"},
};

void jw_getflags(t_jwind *x, void *, long, atom *)
{
    if (!jwind_desktop(x))
        return;
    int style = jwind_desktop(x)->getDesktopWindowStyleFlags();
    // Room for "flags" and one word for each of the five rows; another style word needs a larger
    // array.
    atom a[6];
    atom_setsym(a, VEK_SYM("flags"));
    long n = 1;
    // Each bit gives one of its two words. A style with 0x10 and 0x80 set and the rest clear
    // answers "flags grow close nozoom nofloat nominimize".
    for (const styleword &s : s_stylewords)
        atom_setsym(a + n++, gensym((style & s.bit) ? s.on : s.off));
    output_window(n, a);
}

struct jwrow {
    const char *name;
    method fn;
};
// The part after "jw_" is the word as written in the message. Each function must take the window,
// the patcher, a count and atoms, because jwind_window calls them through that signature.
const jwrow s_jw[] = {
    {"jw_flags", (method)jw_flags},
    {"jw_title", (method)jw_title},
    {"jw_notitle", (method)jw_notitle},
    {"jw_menu", (method)jw_menu},
    {"jw_nomenu", (method)jw_nomenu},
    {"jw_zoom", (method)jw_zoom},
    {"jw_size", (method)jw_size},
    {"jw_windowrect", (method)jw_windowrect},
    {"jw_constrain", (method)jw_constrain},
    {"jw_constraincontent", (method)jw_constraincontent},
    {"jw_exec", (method)jw_exec},
    {"jw_gettitle", (method)jw_gettitle},
    {"jw_getsize", (method)jw_getsize},
    {"jw_getwindowrect", (method)jw_getwindowrect},
    {"jw_getvisiblecanvasrect", (method)jw_getvisiblecanvasrect},
    {"jw_getflags", (method)jw_getflags},
};

/* ---- legacy window lines ---- */

void insert_line(void *buffer, symbol *first, std::initializer_list<atom> rest)
{
    // Two atoms are fixed, which leaves ten for the rest. The longest line, the flags, uses nine
    // in all.
    atom line[12];
    long n = 0;
    atom_setsym(line + n++, first);
    atom_setsym(line + n++, VEK_SYM("window"));
    for (const atom &a : rest)
        line[n++] = a;
    binbuf_insert((binbuf *)buffer, nullptr, n, line);
}

atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom long_atom(t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom flag_word(t_jwind *x, const char *attr, const char *on, const char *off)
{
    return sym_atom(object_attr_getlong(x, gensym(attr)) ? on : off);
}

} // namespace

void jwind_words_register(vekclass *c)
{
    // ATOM_CANT because jwind_window looks these methods up itself and passes plain C arguments.
    for (const jwrow &r : s_jw)
        class_addmethod(c, r.fn, r.name, ATOM_CANT, 0);
    const char *words[] = {"nogrow", "grow", "nofloat", "float", "notitle", "title", "nozoom", "zoom",
                           "noclose", "close", "minimize", "nominimize", "menu", "nomenu", "window", "maximize",
                           "restore", "hud", "nohud", "invalidatetoolbar", "processactive", "activetabviewchanged",
                           "inhibitosboundsconstraints"};
    for (const char *w : words)
        gensym(w);
}

// Writes the window as lines of the word protocol, so that reading them back rebuilds it. The
// limits take effect as they are read; the style words, seven at most with the title, and the size
// wait for the closing "exec".
void jwind_savewindow(t_jwind *x, void *buffer, symbol *first)
{
    VekTopLevelWindow *w = jwind_desktop(x);
    if (!w || !buffer || !first)
        return;
    insert_line(buffer, first,
                {sym_atom("flags"), flag_word(x, "hasgrow", "grow", "nogrow"),
                 flag_word(x, "hasclose", "close", "noclose"), flag_word(x, "haszoom", "zoom", "nozoom"),
                 flag_word(x, "floating", "float", "nofloat"), flag_word(x, "hasmenu", "menu", "nomenu"),
                 flag_word(x, "hasminimize", "minimize", "nominimize")});
    const int *c = x->w_contentlimits;
    // Content limits are preferred when set, since the constrainer's own numbers then include the
    // frame. Just one of the two kinds of line is written.
    if (c[0] || c[1] || c[2] || c[3]) {
        insert_line(buffer, first, {sym_atom("constraincontent"), long_atom(c[0]), long_atom(c[1]), long_atom(c[2]),
                                    long_atom(c[3])});
    } else {
        auto &k = w->getPatcherConstrainer();
        insert_line(buffer, first, {sym_atom("constrain"), long_atom(k.getMinimumWidth()),
                                    long_atom(k.getMinimumHeight()), long_atom(k.getMaximumWidth()),
                                    long_atom(k.getMaximumHeight())});
    }
    _rect r = {};
    // The owner's view gives the rectangle; without an owner, or when it cannot answer, the
    // window's content area is used.
    if (!x->w_assoc || patcherview_get_rect(x->w_assoc, &r) != VEK_ERR_NONE)
        jwind_getcontentrect(x, &r);
    // Written as corners, which pending_rect turns back into a width and height: x 100 and width
    // 300 are saved as 100 and 400.
    insert_line(buffer, first, {sym_atom("size"), long_atom((t_atom_long)r.x), long_atom((t_atom_long)r.y),
                                long_atom((t_atom_long)(r.x + r.width)), long_atom((t_atom_long)(r.y + r.height))});
    insert_line(buffer, first, {flag_word(x, "hastitlebar", "title", "notitle")});
    // Has to come last, because words read after it would stay pending.
    insert_line(buffer, first, {sym_atom("exec")});
}
