/* The operator help bubble: a locked patcher of four boxes (the bubble
 * background, a markup box with the operator's link and description, an
 * information button and its letter) shown in a popover under the box it
 * belongs to.
 *
 * Lifetime: the bubble is a client of its box, its patcher and its button;
 * whichever goes first ends it, and so does opening the documentation or
 * the popover closing. Those ends that arrive inside another object's
 * call (a click, the view going invisible) free it at low priority later,
 * so nothing frees the patcher while one of its own boxes is working. */
#include "browser/helpover/helpover.h"
#include "browser/xmltree/xmltree.h"
#include "graphics/colorattr.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/linklist.h"
#include "kernel/logger.h"
#include "kernel/object.h"
#include "kernel/registry.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jbox_make.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One bubble's state. box, patcher, button and view are attached to, so their notices reach
// helpover_notify, and each pointer is cleared once its object is gone or let go. markup belongs
// to the patcher and isn't attached to.
struct t_helpover {
    object ob;
    _jpatcher *patcher;
    object *view;
    _jbox *box;
    object *ownerview;
    symbol *name;
    symbol *helpname;
    symbol *name_space;
    symbol *module;
    object *markup;
    object *button;
    // Kept as a bare pointer and read while make_patcher runs, so the string has to last until
    // helpover_new returns.
    const char *description; /* the creator's */
};

// s_class is also the guard that lets helpover_initclass run once. s_button stays null when a
// "tarn.button" class was already registered.
vekclass *s_class, *s_ui, *s_button;

// Width of the patcher, the background and the markup box. The button's left edge (182) and the
// wrap width in helpover_height (183) are fixed numbers chosen against it, so change them
// together.
const double kWidth = 200;

/* ---- text ---- */

std::string entities(const std::string &text)
{
    // n goes in as the length of text and comes back as the length of the converted buffer. A null
    // result leaves the text as it was.
    long n = (long)text.size();
    char *converted = xmltree_convert_entities(text.data(), &n);
    std::string out = converted ? std::string(converted, (size_t)n) : text;
    sysmem_freeptr(converted);
    return out;
}

/* The description's text without its tags, read as XML; the description
 * itself when that finds no text. */
std::string plaintext(const char *description)
{
    // XML needs a single root element, while a description may be bare text with tags inside it,
    // such as "Compares <m>a</m> and b".
    std::string wrapped = std::string("<desc>") + description + "</desc>";
    auto *doc = (t_xmltree_document *)object_new(VEK_SYM("nobox"), VEK_SYM("xmltree_document"));
    // This stays the answer when there is no document or no list of texts: "<digest/>" holds no
    // text, so it is shown as written.
    std::string out = description;
    if (!doc)
        return out;
    object_method(doc, VEK_SYM("readbuffer"), wrapped.c_str(), (void *)(t_ptr_int)wrapped.size());
    auto *texts = (_linklist *)object_method(doc, VEK_SYM("getelementsbytagname"), VEK_SYM("text"));
    if (texts) {
        // Dropping tags can't lengthen the text, so the description's own length plus the closing
        // zero is room enough.
        std::string buffer(std::strlen(description) + 1, '\0');
        t_xmltree_textcollector c = {&buffer[0], (long)buffer.size(), 0};
        linklist_funall(texts, (linklist_fun_fn)xml_textslurp, &c);
        linklist_chuck(texts);
        // Assigning from c_str ends the text at its first zero and leaves the unused tail of the
        // buffer behind.
        out.assign(buffer.c_str());
    }
    object_free(doc);
    return out;
}

// The system font's name without surrounding quotes, as jfont_create takes a bare name.
// make_patcher uses the unstripped form, because there the name is part of parsed attribute text.
std::string fontname()
{
    std::string name = systemfontname();
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

/* ---- the bubble ---- */

void helpover_free(t_helpover *x);

// The queue later calls object_free with x, which ends in helpover_free once the present call has
// returned.
void free_later(t_helpover *x) { defer_low(x, (method)object_free, nullptr, 0, nullptr); }

// fmt must take four doubles and then, if it wants one, a string, in that order. A format without
// %s ignores the last argument. Text beyond 1023 characters is cut.
_jbox *make(t_helpover *x, const char *fmt, double l, double t, double w, double h, const char *extra = nullptr)
{
    char text[1024];
    std::snprintf(text, sizeof text, fmt, l, t, w, h, extra ? extra : "");
    // Passing the finished text through "%s" keeps a percent sign in a translated hint from being
    // read as a conversion.
    return newobject_sprintf(x->patcher, "%s", text);
}

// Sets an attribute from text: "1. 1. 1. 1." becomes four atoms. av starts null so that
// atom_setparse allocates the array, which is released here.
void setparsed(object *o, const char *attr, const char *values)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, values);
    object_attr_setvalueof(o, gensym(attr), ac, av);
    sysmem_freeptr(av);
}

// Builds the patcher and its boxes from back to front. name and description must already be set,
// and x->patcher must exist before the first make, which creates its box there.
void make_patcher(t_helpover *x)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, "@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 @noedit 1 "
                            "@toolbarid \"\"");
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    // The bubble then lives on without a patcher, and helpover_vis does nothing for it.
    if (!x->patcher) {
        sysmem_freeptr(av);
        return;
    }
    attr_args_process(x->patcher, (short)ac, av);
    sysmem_freeptr(av);
    for (const char *a : {"enablehscroll", "enablevscroll"})
        object_attr_setchar(x->patcher, gensym(a), 0);
    // Worked out first because the patcher and both large boxes take their size from it. With h at
    // 75, the markup box runs from 16 to 75.
    const double h = helpover_height(x->description);
    const _rect r = {0, 0, kWidth, h};
    jpatcher_set_rect(x->patcher, &r);
    // Made first, so it lies behind the other boxes.
    make(x, "@vekclass helpoverui @patching_rect %.2f %.2f %.2f %.2f", 0, 0, kWidth, h);
    std::string font = systemfontname();
    // The top 16 units are left free for the arrow that helpoverui_paint draws there.
    if (_jbox *m = make(x, "@vekclass markup @patching_rect %.2f %.2f %.2f %.2f @border 8 @fontname %s @fontsize 11", 0,
                        16, kWidth, h - 16, font.c_str())) {
        jbox_bringtofront(m);
        x->markup = (object *)jbox_get_object(m);
        std::string text = helpover_markuptext(x->name, x->description);
        object_method(x->markup, VEK_SYM("prepend2"), text.c_str());
        // Together these two make a followed link call helpover_linkaction on this bubble.
        object_attr_setobj(x->markup, VEK_SYM("listener"), x);
        object_attr_setsym(x->markup, VEK_SYM("listenermessage"), VEK_SYM("linkaction"));
        setparsed(x->markup, "textcolor", "1. 1. 1. 1.");
        setparsed(x->markup, "linkcolor", ".43 .82 1. 1.");
        object_attr_setlong(x->markup, VEK_SYM("linkunderline"), 0);
        object_attr_setlong(x->markup, VEK_SYM("linkbold"), 1);
    }
    _jbox *button = make(x, "@vekclass tarn.button @patching_rect %.2f %.2f %.2f %.2f @hint \"%s\" "
                            "@activebgcolor .62 .66 .74 1.", 182, 20, 13, 13, str_tr("Open Oru Documentation"));
    // The letter covers the button, so it ignores clicks to let them reach the button beneath.
    _jbox *letter = make(x, "@vekclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname \"Times New Roman bold "
                            "italic\" @fontsize 10 @textcolor 1. 1. 1. 1. @ignoreclick 1 @text i%s", 183, 18, 13, 13);
    // The order matters: the letter comes after the button and so ends up in front of it.
    _jbox *front[2] = {button, letter};
    jbox_bringtofront_boxes(2, front);
    if (button) {
        x->button = (object *)jbox_get_object(button);
        // Attaches to the object inside the box, since that is the sender tarnbutton_mouseup
        // notifies with.
        object_attach_byptr(x, x->button);
    }
    object_attach_byptr(x, x->patcher);
}

// Opens the popover below the owning box. A second call while a view exists does nothing; after
// the view has been freed, a new one can be opened.
void helpover_vis(t_helpover *x)
{
    if (!x->patcher || x->view)
        return;
    _dictionary *d = dictionary_new();
    for (const char *k : {"autodismiss", "followownerview"})
        dictionary_appendlong(d, gensym(k), 1);
    dictionary_appendfloat(d, VEK_SYM("borderthickness"), 0.);
    dictionary_appendfloat(d, VEK_SYM("bordercornersize"), 2.);
    dictionary_appendlong(d, VEK_SYM("candragbackground"), 0);
    // The dictionary is freed below and must not take the owner's view with it, hence the no-free
    // flag.
    if (x->ownerview)
        dictionary_appendobject_flags(d, VEK_SYM("ownerview"), x->ownerview, DICTIONARY_FLAG_NOFREE);
    // Without a box or an owner view the rectangle stays zero, and the position is worked out from
    // the origin.
    _rect box = {0, 0, 0, 0}, r = {0, 0, 0, 0};
    if (x->box && x->ownerview)
        jbox_get_rect_for_view(x->box, x->ownerview, &box);
    jpatcher_get_rect(x->patcher, &r);
    // Centres the bubble under the box with a gap of 4. A box at 10, 10 sized 40 by 20 gives x =
    // 10 + 20 - 100 = -70 and y = 10 + 20 + 4 = 34.
    double sx = box.x + box.width * 0.5 - 0.5 * r.width, sy = box.y + box.height + 4;
    if (x->ownerview)
        patcherview_canvas_to_screen(x->ownerview, sx, sy, &sx, &sy);
    r.x = sx;
    r.y = sy;
    // The patcher gets its place before the view is created on it.
    jpatcher_set_rect(x->patcher, &r);
    atom args[3];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, VEK_SYM("jpopupholder"));
    atom_setobj(args + 2, d);
    x->view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 3, args);
    object_free(d);
    if (x->view) {
        // Owner and attachment are set before "vis", so the bubble already hears the view when it
        // appears.
        object_attr_setobj(x->view, VEK_SYM("owner"), x);
        object_attach_byptr(x, x->view);
        object_method(x->view, VEK_SYM("vis"));
    }
}

// Answers 1 for a live view whose "visible" is set, and 0 for no view, a freed one or a hidden
// one.
long helpover_isvisible(t_helpover *x)
{
    return x->view && object_valid(x->view) && object_attr_getchar(x->view, VEK_SYM("visible")) ? 1 : 0;
}

// Has the argument order the deferred call uses, and hands the message on to the object.
void send_showdoc(object *vek, symbol *s, long ac, atom *av) { typedmess(vek, s, ac, av); }

void opendoc(t_helpover *x)
{
    // Comes first so that the bubble also ends when no documentation browser is found. x stays
    // usable below because the free is deferred.
    free_later(x);
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (!vek || !object_valid(vek) || !zgetfn(vek, VEK_SYM("showdoc"))) {
        veklogger_log(nullptr, VEKLOG_INFO, "helpover: no documentation browser for %s", x->name->name);
        return;
    }
    atom av[3];
    // One argument, the file, is the default. A non-empty help name raises it to three, with the
    // help name last.
    long ac = 1;
    atom_setsym(av, VEK_SYM("oru_common_operators.vekvig.xml"));
    if (x->helpname && *x->helpname->name) {
        atom_setsym(av + 1, VEK_SYM(""));
        atom_setsym(av + 2, x->helpname);
        ac = 3;
    }
    defer_low(vek, (method)send_showdoc, VEK_SYM("showdoc"), ac, av);
}

void helpover_linkaction(t_helpover *x) { opendoc(x); }

void helpover_invis(t_helpover *x) { free_later(x); }

// Detaches from o if it is still a live object and clears the caller's pointer either way, so
// calling it again is harmless.
void forget(t_helpover *x, object *&o)
{
    if (o && object_valid(o))
        object_detach_byptr(x, o);
    o = nullptr;
}

void helpover_notify(t_helpover *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender)
        return;
    // The pointer is cleared at once, so the deferred helpover_free doesn't touch a box that has
    // gone.
    if (sender == (void *)x->box && msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->box);
        x->box = nullptr;
        free_later(x);
    } else if (sender == (void *)x->patcher && msg == VEK_SYM("free")) {
        // The button, markup and view pointers go along with the patcher. With x->patcher null,
        // helpover_free won't free it a second time.
        object *p = (object *)x->patcher;
        forget(x, p);
        forget(x, x->button);
        x->patcher = nullptr;
        x->view = nullptr;
        x->markup = nullptr;
        free_later(x);
    } else if (sender == (void *)x->button && msg == VEK_SYM("modified")) {
        // The button reports a click as "modified"; nothing else about the notice is looked at.
        opendoc(x);
    } else if (sender == (void *)x->view && msg == VEK_SYM("attr_modified") && data &&
               attr_getname(data) == VEK_SYM("visible") && !object_attr_getchar(x->view, VEK_SYM("visible"))) {
        // Reached when "visible" changed and now reads 0. The change to visible, when the popover
        // opens, passes through without effect.
        free_later(x);
    } else if (sender == (void *)x->view && msg == VEK_SYM("free")) {
        // Forgets the view but keeps the bubble, so helpover_vis can open it again.
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
}

// Lets go of everything before freeing the patcher. Were it still attached, the patcher's "free"
// notice would come back into helpover_notify and queue another free of x.
void helpover_free(t_helpover *x)
{
    if (x->box && object_valid(x->box))
        object_detach_byptr(x, x->box);
    x->box = nullptr;
    forget(x, x->button);
    forget(x, x->view);
    if (x->patcher) {
        // forget clears the pointer it is given, so p keeps the patcher's address for object_free.
        _jpatcher *p = x->patcher;
        object *po = (object *)p;
        forget(x, po);
        x->patcher = nullptr;
        object_free(p);
    }
}

/* A help patcher of the operator, loaded, or null. */
object *help_patcher(symbol *name_space, symbol *name)
{
    char file[2048];
    // The operator goes through the file-name table because signs such as "/" can't stand in a
    // file name: "dsp.oru" and "==" give "dsp.oru-eq.vekhelp".
    std::snprintf(file, sizeof file, "%s-%s.vekhelp", name_space->name, map_objectname_to_filename(name)->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0)
        return nullptr;
    atom args[9];
    // Fills the nine arguments with the symbols "#1" to "#9", each of which fits the four bytes
    // with its closing zero.
    for (int i = 0; i < 9; i++) {
        char arg[4];
        std::snprintf(arg, sizeof arg, "#%d", i + 1);
        atom_setsym(args + i, gensym(arg));
    }
    return (object *)nameload(file, 9, args, 1);
}

// Answers a bubble or, if one is found, the loaded help patcher, so a caller must check the class
// before treating the result as a bubble. Without a name space or a name it answers null.
void *helpover_new(object *ownerview, symbol *name_space, _jbox *box, symbol *name, const char *description)
{
    if (!name_space || !name)
        return nullptr;
    if (object *loaded = help_patcher(name_space, name))
        return loaded;
    symbol *helpname = VEK_SYM("");
    object *o = box ? (object *)jbox_get_object(box) : nullptr;
    // The method is optional. An object without it, or one that leaves the buffer empty, keeps the
    // default set above.
    if (o && zgetfn(o, VEK_SYM("helpname"))) {
        char buffer[256] = {};
        object_method(o, VEK_SYM("helpname"), buffer);
        // Ends the text within the buffer whatever the object wrote into it.
        buffer[255] = 0;
        if (buffer[0])
            helpname = gensym(buffer);
    }
    auto *x = (t_helpover *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // All fields are set before the attachments below, since a notice or an early free reads them.
    x->patcher = nullptr;
    x->view = nullptr;
    x->box = box;
    x->ownerview = ownerview;
    x->name = name;
    x->helpname = helpname;
    x->name_space = name_space;
    x->module = VEK_SYM("common");
    x->markup = x->button = nullptr;
    x->description = description ? description : "";
    if (box)
        object_attach_byptr_register(x, box, VEK_SYM("nobox"));
    make_patcher(x);
    return x;
}

/* ---- the background box ---- */

struct t_helpoverui {
    _jbox box;
};

void *helpoverui_new(symbol *, long argc, atom *argv)
{
    // The class has no fields beyond the box, so the initialiser is empty.
    return jbox_make<t_helpoverui>(s_ui, argc, argv, BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, [](t_helpoverui *) {});
}

void helpoverui_free(t_helpoverui *x) { jbox_free(&x->box); }

void helpoverui_paint(t_helpoverui *x, object *view)
{
    auto *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    const double w = r.width, h = r.height;
    // The body starts at y 16, and the arrow's tip sits at the middle of the top edge, where
    // helpover_vis has centred the bubble under its box.
    jgraphics_bubble(g, 0, 16, w, h - 16, 7, w * 0.5, 0, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5, 16);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    // Pairs of position and grey level, from 0.42 at the top to 0.16 at the bottom; the grey
    // serves as red, green and blue alike.
    const double stops[4][2] = {{0, 0.42}, {0.5, 0.36}, {0.65, 0.26}, {1, 0.16}};
    for (auto &s : stops)
        jgraphics_pattern_add_color_stop_rgba(p, s[0], s[1], s[1], s[1], 1);
    jgraphics_set_source(g, p);
    // Keeps the path, which the outline below strokes.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    jgraphics_set_source_rgb(g, 0.25, 0.25, 0.25);
    jgraphics_stroke(g);
}

/* ---- the button ---- */

struct t_tarnbutton {
    _jbox box;
    // Set as an attribute of four float64 values at this offset, so it must remain four doubles in
    // a row.
    _jrgba activebgcolor;
    char pressed;
};

void *tarnbutton_new(symbol *, long argc, atom *argv)
{
    return jbox_make<t_tarnbutton>(s_button, argc, argv, BOXFLAG_NOBORDER, [](t_tarnbutton *x) {
        x->activebgcolor = {0.62, 0.66, 0.74, 1};
        x->pressed = 0;
    });
}

void tarnbutton_free(t_tarnbutton *x) { jbox_free(&x->box); }

void tarnbutton_paint(t_tarnbutton *x, object *view)
{
    auto *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    _jrgba c = x->activebgcolor;
    // A held button is drawn a fifth darker with its alpha unchanged: the default red of 0.62
    // becomes 0.496.
    if (x->pressed)
        c = {c.red * 0.8, c.green * 0.8, c.blue * 0.8, c.alpha};
    jgraphics_set_source_jrgba(g, &c);
    // Fills the box, so the bubble's 13 by 13 button comes out as a circle.
    jgraphics_ellipse(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void tarnbutton_mousedown(t_tarnbutton *x, object *, _pt, long)
{
    x->pressed = 1;
    jbox_redraw(&x->box);
}

/* A click is a press and a release over the button. */
void tarnbutton_mouseup(t_tarnbutton *x, object *view, _pt pt, long)
{
    // Cleared wherever the release happens, so dragging off the button cancels the click without
    // leaving it dark. The edges count as inside: on a button 13 wide, x = 13 still clicks.
    x->pressed = 0;
    jbox_redraw(&x->box);
    _rect r;
    if (jbox_get_rect_for_view(&x->box, view, &r) == VEK_ERR_NONE && pt.x >= 0 && pt.y >= 0 && pt.x <= r.width &&
        pt.y <= r.height)
        object_notify(x, VEK_SYM("modified"), nullptr);
}

} // namespace

symbol *map_objectname_to_filename(symbol *name)
{
    static const char *const kNames[][2] = {{"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"},
                                            {"%", "mod"},  {">", "gt"},    {"<", "lt"},    {"==", "eq"},
                                            {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"}};
    if (!name)
        return VEK_SYM("");
    // Whole names are compared, so "=" signs beyond the table's entries, as in "===", leave a name
    // unchanged. A null name gives the empty symbol.
    for (auto &n : kNames)
        if (!std::strcmp(name->name, n[0]))
            return gensym(n[1]);
    return name;
}

std::string helpover_markuptext(symbol *name, const char *description)
{
    std::string title = entities(str_tr("Open Operator Documentation"));
    // Tags are removed before the entities are made. The other way round, "<m>" would become
    // "&lt;m&gt;" and show up as text.
    std::string text = "<a href=\"doc\" title=\"" + title + "\">" + entities(name ? name->name : "") + "</a><br /><br />" +
                       entities(plaintext(description ? description : "")) + "<br />";
    // Caps the text at 4095 bytes.
    return text.size() < 4096 ? text : text.substr(0, 4095);
}

double helpover_height(const char *description)
{
    t_jfont *f = jfont_create(fontname().c_str(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    double w = 0, h = 0, line = 0;
    long lines = 0;
    jfont_text_measuretext_wrapped(f, description ? description : "", 183, 1, &w, &h, &lines);
    // Measures a single line for its height; the wrapped measurement above supplies the number of
    // lines.
    jfont_text_measure(f, "foo", &w, &line);
    jfont_destroy(f);
    if (lines < 2)
        lines = 2;
    // With a line height of 13, a one-line text counts as two: (2 + 1) * 13 = 39, plus 36 gives
    // 75.
    return std::floor((double)(lines + 1) * line + 0.5) + 36;
}

_jpatcher *helpover_patcher(object *x)
{
    // The class is checked before the cast because helpover_new may have answered a help patcher,
    // for which this gives null.
    return x && object_classname(x) == VEK_SYM("helpover") ? ((t_helpover *)x)->patcher : nullptr;
}

void helpover_initclass()
{
    if (s_class)
        return;
    // The constructor takes raw pointers rather than atoms, hence ATOM_CANT.
    vekclass *c = class_new("helpover", (method)helpover_new, (method)helpover_free, sizeof(t_helpover), nullptr,
                            ATOM_CANT, 0L);
    class_addmethod(c, (method)helpover_vis, "vis", 0L);
    class_addmethod(c, (method)helpover_invis, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(c, (method)helpover_isvisible, "isvisible", ATOM_CANT, 0L);
    class_addmethod(c, (method)helpover_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)helpover_linkaction, "linkaction", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;

    c = class_new("helpoverui", (method)helpoverui_new, (method)helpoverui_free, sizeof(t_helpoverui), nullptr,
                  ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)helpoverui_paint, "paint", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_ui = c;

    // A class already registered under this name is kept, and the bubble then uses it, since
    // make_patcher asks for the button by name.
    if (class_findbyname(VEK_SYM("box"), VEK_SYM("tarn.button")))
        return;
    c = class_new("tarn.button", (method)tarnbutton_new, (method)tarnbutton_free, sizeof(t_tarnbutton), nullptr,
                  ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_array_new("activebgcolor", VEK_SYM("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, -1, (long)offsetof(t_tarnbutton, activebgcolor)));
    class_addmethod(c, (method)tarnbutton_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)tarnbutton_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)tarnbutton_mouseup, "mouseup", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_button = c;
}
