/* The lesson step popup and its background box (see the header). */
#include "ui/lessons/lessondesc.h"
#include "ui/lessons/lessonsui.h"

#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/svg.h"
#include "graphics/viewcontext.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/obex.h"
#include "kernel/registry.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "ui/windows/jmouse.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Shows a lesson step, the introduction or the completion choices as a small patcher in a popup
// view of its own. ld_new reads the size of the introduction picture, builds the patcher to fit
// its content, then makes and shows the view. Button presses come to ld_notify and are carried out
// later from the low-priority queue, because they can free the popup whose boxes sent them. Hiding
// the view also queues the popup's end. The background box paints the panel and moves the view
// when dragged, leaving the new place in s_userorigin for later popups.
symbol *S(const char *s) { return gensym(s); }

// Owns its patcher and view, which ld_free frees; ownerview and window are borrowed. The fields
// after the header are zeroed in ld_new, so a box that was not made for this kind of step stays
// null.
struct t_lessondesc {
    object ob;
    _jpatcher *patcher;
    object *view;
    object *ownerview;
    // Distance from the owner view's left edge. An introduction is centred on it; other popups put
    // their right edge there, shifted by s_userorigin.
    long offset;
    _jbox *markup, *ui;
    long step;
    symbol *text;
    // The first three exist on the completion popup alone, while closebutton is made for every
    // step.
    _jbox *save, *close, *replay, *closebutton;
    object *window;
    char freeing;
};

// The box behind the popup's content. During a drag it keeps the mouse position and the view's
// rectangle as they were at the press.
struct t_lessondescui {
    _jbox box;
    // The t_lessondesc that made this box, or null until buildpatcher sets it. popupview casts it
    // without a check, so it must be nothing else.
    object *parent;
    long stepnumber;
    double dragstart[2];
    double viewrect[4];
};

vekclass *s_class, *s_uiclass;
/* where step and completion popups go, from the owner view's top right;
 * every drag rewrites it */
double s_userorigin[2] = {20, 10};
// Size of the introduction picture, shared by all popups; 0 until the file has been read.
double s_introwidth, s_introheight;

object *obj(_jbox *b) { return b ? (object *)jbox_get_object(b) : nullptr; }

void readintrosize()
{
    // A size once read is kept. If the file was not found the width is still 0, so the next popup
    // tries again.
    if (s_introwidth > 0)
        return;
    char name[VEK_PATH_MAX] = "lessonintro.svg";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
        jsvg_get_size(svg, &s_introwidth, &s_introheight);
        jsvg_destroy(svg);
    }
}

/* The lines of a step text in the popup's markup, and its line height. */
void measuretext(const char *text, long *lines, double *lineheight)
{
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    double w = 0, h = 0;
    *lines = 0;
    // 204 is the popup's width of 220 less the markup box's border of 8 on both sides, so the
    // lines counted here should match those it shows.
    jfont_text_measuretext_wrapped(font, text, 204, 0, &w, &h, lines);
    // Some short text on one line, measured for its height alone; w is not used afterwards.
    jfont_text_measure(font, "foo", &w, lineheight);
    jfont_destroy(font);
}

_jbox *makebox(t_lessondesc *x, const char *text, bool listen)
{
    auto *b = (_jbox *)newobject_sprintf(x->patcher, "%s", text);
    if (b && listen)
        object_attach_byptr_register(x, obj(b), S("box"));
    return b;
}

// Makes the boxes, stacks them and sets the patcher's size. When no patcher can be made the field
// stays null, and ld_new gives up.
void buildpatcher(t_lessondesc *x)
{
    x->patcher = lessonsui_newpatcher(
        "@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 @boxfadetime 0 @noedit 1 @toolbarid \"\"");
    if (!x->patcher)
        return;
    const char *font = systemfontname();
    long lines = 0;
    double lineheight = 0;
    // The introduction and completion sizes do not depend on the text, so lines and lineheight
    // stay 0 for them.
    if (x->step != LESSONDESC_INTRO && x->step != LESSONDESC_COMPLETED)
        measuretext(x->text->name, &lines, &lineheight);
    const LessonDescSize size = lessondesc_size(x->step, lines, lineheight, s_introwidth, s_introheight);
    const double W = size.width, H = size.height;
    char text[1024];
    _jbox *image = nullptr;
    if (x->step == LESSONDESC_COMPLETED) {
        // One row for each button: the field that will hold it, its label and the caption below
        // it, with their places. The names stay untranslated here and pass through str_tr just for
        // display; ld_notify sends fixed English names.
        struct {
            _jbox **button;
            const char *name, *under;
            double x, underx, underw;
        } const buttons[] = {{&x->save, "Save", "your work in a new file", 26, 27, 97},
                             {&x->close, "Close", "without saving your patcher", 146, 146, 99},
                             {&x->replay, "Replay", "the lesson video", 266, 281, 90}};
        for (const auto &b : buttons) {
            std::snprintf(text, sizeof text,
                          "@vekclass textbutton @patching_rect %g 42 99 26 @text \"%s\" @fontsize 13 @fontname \"%s\"",
                          b.x, str_tr(b.name), font);
            *b.button = makebox(x, text, true);
            std::snprintf(text, sizeof text,
                          "@vekclass comment @patching_rect %g 75 %g 38 @text \"%s\" @textcolor 1. 1. 1. 1. "
                          "@textjustification 1 @fontsize 13 @linecount 2 @fontname \"%s\"",
                          b.underx, b.underw, str_tr(b.under), font);
            makebox(x, text, false);
        }
    } else if (x->step == LESSONDESC_INTRO) {
        std::snprintf(text, sizeof text,
                      "@vekclass svgcolor @patching_rect 10 36 %g %g @filename lessonintro.svg @draggable 0",
                      s_introwidth, s_introheight);
        image = makebox(x, text, false);
    }
    // The button is 13 wide and ends 6 short of the right edge: with a width of 220 it runs from
    // 201 to 214.
    std::snprintf(text, sizeof text, "@vekclass closebutton @patching_rect %g 5 13 13", W - 19);
    x->closebutton = makebox(x, text, true);
    // Covers the whole patcher, so everything that must be seen or clicked has to be brought in
    // front of it below.
    std::snprintf(text, sizeof text, "@vekclass lessondescui @patching_rect 0 0 %g %g @stepnumber %ld", W, H, x->step);
    x->ui = makebox(x, text, false);
    // Lets the background box find the popup's view when it is dragged.
    if (x->ui)
        object_attr_setobj(obj(x->ui), S("parent"), (object *)x);
    std::snprintf(text, sizeof text,
                  "@vekclass markup @patching_rect %.2f %.2f %.2f %.2f @border 8 @fontname \"%s\" @fontsize 12 "
                  "@textcolor 1 1 1 1",
                  0., 24., W, H - 16, font);
    // Made for every kind of popup, but it gets text and is raised for a numbered step alone.
    x->markup = makebox(x, text, false);
    if (x->step != LESSONDESC_INTRO && x->step != LESSONDESC_COMPLETED && x->markup) {
        jbox_bringtofront(x->markup);
        object_method(obj(x->markup), S("prepend2"), x->text->name);
    } else if (image) {
        jbox_bringtofront(image);
    }
    /* the buttons above the background box take the clicks */
    for (_jbox *b : {x->save, x->close, x->replay, x->closebutton})
        if (b)
            jbox_bringtofront(b);
    // Only the size matters here; makeview reads it back and fills in the position.
    const _rect r{0, 0, W, H};
    jpatcher_set_rect(x->patcher, &r);
    object_attach_byptr_register(x, x->patcher, S("nobox"));
}

// Clears the field and detaches before freeing, so that the view's "free" message does not reach
// ld_notify and nothing finds a half-freed view through x.
void freeview(t_lessondesc *x)
{
    if (!x->view)
        return;
    object *v = x->view;
    x->view = nullptr;
    object_detach_byptr(x, v);
    object_free(v);
}

// Replaces the view and works out its place afresh, so it follows the owner view and the latest
// drag.
void makeview(t_lessondesc *x)
{
    freeview(x);
    if (!x->patcher)
        return;
    // Without an owner view this stays zero, and the place is then counted from the origin.
    _rect owner{}, r{};
    if (x->ownerview)
        patcherview_get_rect(x->ownerview, &owner);
    jpatcher_get_rect(x->patcher, &r);
    const double w = r.width;
    // Centred on the offset and not affected by drags: owner at 100, offset 500 and width 320 give
    // x = 440.
    if (x->step == LESSONDESC_INTRO) {
        r.x = owner.x + x->offset - w / 2;
        r.y = owner.y + 30;
    } else {
        // Places the right edge, so popups of different widths line up there: owner at 100, offset
        // 800, origin 20 and width 220 give x = 700 and a right edge of 920.
        r.x = owner.x + x->offset + s_userorigin[0] - w;
        r.y = owner.y + s_userorigin[1];
    }
    jpatcher_set_rect(x->patcher, &r);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("autodismiss"), 0);
    dictionary_appendlong(d, S("followownerview"), 1);
    dictionary_appendfloat(d, S("borderthickness"), 0);
    dictionary_appendfloat(d, S("bordercornersize"), 2);
    dictionary_appendlong(d, S("candragbackground"), 1);
    // The flag keeps the dictionary from freeing the owner view along with itself a few lines
    // down.
    if (x->ownerview)
        dictionary_appendobject_flags(d, S("ownerview"), x->ownerview, DICTIONARY_FLAG_NOFREE);
    atom args[3];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, S("jpopupholder"));
    atom_setobj(args + 2, d);
    x->view = (object *)object_new_typed(S("nobox"), S("patcherview"), 3, args);
    object_free(d);
    if (!x->view)
        return;
    object_attr_setobj(x->view, S("owner"), (object *)x);
    object_attach_byptr(x, x->view);
}

void *ld_new(object *ownerview, object *window, t_ptr_int step, symbol *text, t_ptr_int offset)
{
    auto *x = (t_lessondesc *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Clears everything behind the object header, which object_alloc has already set up and which
    // must be left as it is.
    std::memset((char *)x + sizeof(object), 0, sizeof(t_lessondesc) - sizeof(object));
    x->ownerview = ownerview;
    x->window = window;
    x->step = (long)step;
    x->text = text ? text : S("");
    x->offset = (long)offset;
    // Must come before buildpatcher, which uses this size for the introduction's picture and
    // panel.
    readintrosize();
    buildpatcher(x);
    if (!x->patcher) {
        // Runs ld_free, which copes with a null patcher and view.
        object_free(x);
        return nullptr;
    }
    makeview(x);
    if (x->view)
        object_method(x->view, S("vis"));
    return x;
}

void ld_free(t_lessondesc *x)
{
    x->freeing = 1; /* hiding its view now must not queue another free */
    // The view goes before the patcher it shows.
    freeview(x);
    if (x->patcher) {
        // Without the detach, freeing the patcher would send "free" to ld_notify, which would free
        // x a second time.
        object_detach_byptr(x, x->patcher);
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
}

// Makes a new view even if one exists, so showing the popup again also puts it back in its
// computed place.
void ld_vis(t_lessondesc *x)
{
    makeview(x);
    if (x->view)
        object_method(x->view, S("vis"));
}

long ld_isvisible(t_lessondesc *x) { return x->view ? object_attr_getlong(x->view, S("visible")) : 0; }

void deferred_free(t_lessondesc *x, symbol *, long, atom *) { object_free(x); }

// The popup does not outlive its view being hidden. The free is deferred because this call comes
// while the view is still being hidden, and ld_free would free that view under it.
void ld_invis(t_lessondesc *x, object *)
{
    if (!x->freeing)
        defer_low(x, (method)deferred_free, nullptr, 0, nullptr);
}

/* A button's click, from the low-priority queue: the close button frees the
 * popup; the completion's buttons go to the lesson window (whose "Close"
 * may free this popup with the work patcher). */
void deferred_button(t_lessondesc *x, symbol *which, long, atom *)
{
    // Symbols are case-sensitive: "close" is the small corner button, "Close" the completion
    // button, which goes to the lesson window instead.
    if (which == S("close")) {
        object_free(x);
        return;
    }
    // Must stay the last thing done with x, which may be gone when the call returns.
    if (x->window)
        object_method(x->window, S("completioncommand"), which);
}

void ld_notify(t_lessondesc *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == S("free") && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        // Cleared before object_free, so that ld_free does not free a patcher that is already on
        // its way out; the view field is dropped with it.
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(x);
        return;
    }
    if (msg == S("free") && sender == x->view) {
        x->view = nullptr;
        return;
    }
    /* the close button tells its press, a text button its click */
    const char *which = nullptr;
    // Each field is tested first, as a button that was not made is null and would match a null
    // sender.
    if (msg == S("mousedown") && x->closebutton && sender == obj(x->closebutton))
        which = "close";
    else if (msg == S("mouseup") && x->save && sender == obj(x->save))
        which = "Save";
    else if (msg == S("mouseup") && x->close && sender == obj(x->close))
        which = "Close";
    else if (msg == S("mouseup") && x->replay && sender == obj(x->replay))
        which = "Replay";
    // Acting at once could free the patcher while one of its boxes is still sending this message.
    if (which)
        defer_low(x, (method)deferred_button, S(which), 0, nullptr);
}

/* ---- the background box ---- */

void *ui_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_lessondescui *)lessonsui_newbox(s_uiclass, 558, argc, argv, &d);
    if (!x)
        return nullptr;
    x->parent = nullptr;
    // Defaults go in before the attributes are read, so that the @stepnumber from buildpatcher's
    // text replaces this one.
    x->stepnumber = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void ui_free(t_lessondescui *x) { jbox_free(&x->box); }

// Takes the colour but not its alpha; the panel's parts are painted fully opaque.
void setsource(t_jgraphics *g, const char *name)
{
    const _jrgba c = lessonsui_colour(name);
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, 1);
}

void ui_paint(t_lessondescui *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r{};
    jbox_get_rect_for_view(&x->box, view, &r);
    const double W = r.width, H = r.height;
    char label[128];
    if (x->stepnumber == LESSONDESC_COMPLETED)
        std::snprintf(label, sizeof label, "%s", str_tr("Lesson Completed"));
    else if (x->stepnumber == LESSONDESC_INTRO)
        std::snprintf(label, sizeof label, "%s", str_tr("How to Use Lessons"));
    else
        std::snprintf(label, sizeof label, "%s %ld", str_tr("Step"), x->stepnumber);
    jgraphics_select_font_face(g, systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 12);
    double tw = 0, th = 0;
    jgraphics_text_measure(g, label, &tw, &th);
    // The title strip's share of the height: a text height of 15 in a box of 92 gives 23 / 92 =
    // 0.25. It is held at 1 for a very low box, and a height of 0 avoids the division.
    const double split = H > 0 ? std::min(1., (th + 8) / H) : 0;
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, H);
    const struct {
        double at;
        // Two stops at the same position make a sharp edge: one flat colour above split, a
        // gradient below it.
        const char *colour;
    } stops[] = {{0, "lesson_step_titlebar"},
                 {split, "lesson_step_titlebar"},
                 {split, "lesson_step_topgradient"},
                 {1, "lesson_step_bottomgradient"}};
    for (const auto &s : stops) {
        const _jrgba c = lessonsui_colour(s.colour);
        jgraphics_pattern_add_color_stop_rgba(p, s.at, c.red, c.green, c.blue, 1);
    }
    jgraphics_rectangle_rounded(g, 0, 0, W, H, 20, 20);
    jgraphics_set_source(g, p);
    // Keeps the rounded path, which the border is then stroked along.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    setsource(g, "lesson_step_border");
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    // The tab behind the label is 16 wider than the text, which starts at 8 and so has 8 on either
    // side.
    jgraphics_rectangle_rounded(g, 0, 0, tw + 16, th + 8, 20, 20);
    setsource(g, "lesson_step_circle");
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_move_to(g, 8, th + 2);
    jgraphics_show_text(g, label);
}

// Looked up on each use, not stored, because makeview can replace the view. Null when there is no
// parent or no view.
object *popupview(t_lessondescui *x) { return x->parent ? ((t_lessondesc *)x->parent)->view : nullptr; }

void ui_mousedown(t_lessondescui *x, object *, _pt, long)
{
    int mx = 0, my = 0;
    // Screen coordinates, because the box moves along with the view and positions inside it would
    // shift during the drag.
    jmouse_getposition_global(&mx, &my);
    x->dragstart[0] = mx;
    x->dragstart[1] = my;
    _rect r{};
    if (object *v = popupview(x))
        patcherview_get_rect(v, &r);
    x->viewrect[0] = r.x;
    x->viewrect[1] = r.y;
    x->viewrect[2] = r.width;
    x->viewrect[3] = r.height;
}

void ui_mousedrag(t_lessondescui *x, object *, _pt, long)
{
    object *v = popupview(x);
    if (!v)
        return;
    int mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    // Counted from the press each time, so rounding and skipped events do not add up. A view at x
    // 700, pressed at 500 and dragged to 470, goes to 670.
    const _rect r{x->viewrect[0] + mx - x->dragstart[0], x->viewrect[1] + my - x->dragstart[1], x->viewrect[2],
                  x->viewrect[3]};
    patcherview_set_rect(v, &r);
    _rect owner{};
    if (object *o = ((t_lessondesc *)x->parent)->ownerview; o && patcherview_get_rect(o, &owner) == VEK_ERR_NONE) {
        // Keeps the distance between the two right edges, the form makeview uses. An owner from
        // 100 to 1100 and a popup ending at 890 give -210; the next popup lands there again if its
        // offset equals the owner's width.
        s_userorigin[0] = (r.x + r.width) - (owner.x + owner.width);
        s_userorigin[1] = r.y - owner.y;
    }
}

// Does one more drag step, so the place where the button was released is the one that is kept.
void ui_mouseup(t_lessondescui *x, object *view, _pt pt, long modifiers) { ui_mousedrag(x, view, pt, modifiers); }

} // namespace

LessonDescSize lessondesc_size(long step, long lines, double lineheight, double introw, double introh)
{
    if (step == LESSONDESC_COMPLETED)
        return {385, 142};
    // Room for the picture at 10, 36: 10 on either side, 36 above and 10 below.
    if (step == LESSONDESC_INTRO)
        return {introw + 20, introh + 46};
    // The line height is rounded to whole pixels and one spare line is added: 3 lines of 14.6 give
    // 4 * 15 + 32 = 92.
    return {220, (lines + 1) * std::floor(lineheight + 0.5) + 32};
}

VEK_BEGIN_C

_jpatcher *lessondesc_patcher(object *popup) { return popup ? ((t_lessondesc *)popup)->patcher : nullptr; }
object *lessondesc_view(object *popup) { return popup ? ((t_lessondesc *)popup)->view : nullptr; }

void lessondesc_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("lessondesc", (method)ld_new, (method)ld_free, sizeof(t_lessondesc), nullptr, ATOM_CANT, 0);
    class_addmethod(c, (method)ld_vis, "vis", 0);
    class_addmethod(c, (method)ld_invis, "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, (method)ld_isvisible, "isvisible", ATOM_CANT, 0);
    class_addmethod(c, (method)ld_notify, "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("step", S("long"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     (long)offsetof(t_lessondesc, step)));
    class_register(S("nobox"), c);
    s_class = c;

    c = class_new("lessondescui", (method)ui_new, (method)ui_free, sizeof(t_lessondescui), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)ui_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)ui_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(c, (method)ui_mousedrag, "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, (method)ui_mouseup, "mouseup", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("stepnumber", S("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_lessondescui, stepnumber)));
    // buildpatcher sets the back pointer through this attribute, so the name must stay the same in
    // both places.
    class_addattr(c, attr_offset_new("parent", S("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_lessondescui, parent)));
    class_register(S("box"), c);
    s_uiclass = c;
}

VEK_END_C
