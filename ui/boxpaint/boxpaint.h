/* The box painters: the "paint" methods of the object box, the text field,
 * the inlet and outlet boxes, the placeholder of a missing class and the
 * standard boxes, and the standard boxes' mouse and key methods, all added
 * to their classes by class-registration hooks when those classes are made.
 *
 * Painters draw in the box's own patcher units, origin at its top-left
 * corner: the view (or the box component painting in it) stores the
 * drawing context in the view, translated and zoomed, before it sends
 * "paint"(box, view). They use only the drawing layer's C API, so they
 * paint into images without a display.
 *
 * Event methods of the standard boxes, as the box component sends them:
 *   "mousedown", "mousedrag", "mouseup"  (box, view, _pt point, long modifiers)
 *   "key"  (box, view, long keycode, long modifiers, long character) -> 1 when handled
 *   "focuslost"  (box, view)
 * The point is in patcher units relative to the box; they act only in a
 * locked view.
 *
 * Every box class given a painter here also answers "lockindependent"
 * (box) -> non-zero when the box's paint draws the same in a locked and
 * an unlocked view, so a view may keep one picture of it for both. */
#ifndef VEK_UI_BOXPAINT_BOXPAINT_H
#define VEK_UI_BOXPAINT_BOXPAINT_H
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "patcher/jbox.h"

#include <string>

/* Start-up step before the box classes are made: their painters. */
void vekboxpaint_register(void);

namespace boxpaint {

/* Where a painter draws: the view's context and the box's size in it. */
struct canvas {
    t_jgraphics *g;
    double w, h;
};

/* False when the view holds no drawing context. */
bool begin(_jbox *b, void *view, canvas *c);

/* A colour attribute of o, or the fallback when it has none. */
_jrgba attr_color(void *o, const char *name, _jrgba fallback);
/* A named theme colour (its off colour when asked and present), or the fallback. */
_jrgba theme_color(const char *id, bool off, _jrgba fallback);

void fill_rect(t_jgraphics *g, double x, double y, double w, double h, const _jrgba &c);
/* Text laid into a rectangle with a justification code and layout flags. */
void draw_text(t_jgraphics *g, const char *text, t_jfont *f, const _rect &r, long justification, long flags,
               const _jrgba &c);

/* The font of a standard box: the object's "fontname" and "fontsize" when
 * set, else its patcher's; the caller frees it. */
t_jfont *box_font(_jbox *b, void *o);

/* The text a number box shows: format (number) 0 decimal, 1 hex, 2 roman,
 * 3 binary, 4 MIDI note (60 = C3), 5 MIDI note (60 = C4); decimals
 * (flonum) 0 shows as many as the value needs. */
std::string number_text(double value, bool isfloat, long format, long decimals);

/* What one kind of standard box does; a null entry does nothing. */
struct stdbox_behaviour {
    const char *classname;
    void (*paint)(_jbox *b, void *o, void *view, canvas &c);
    void (*mousedown)(_jbox *b, void *o, void *view, _pt pt, long modifiers);
    void (*mousedrag)(_jbox *b, void *o, void *view, _pt pt, long modifiers);
    void (*mouseup)(_jbox *b, void *o, void *view, _pt pt, long modifiers);
    long (*key)(_jbox *b, void *o, void *view, long keycode, long modifiers, long character);
};
const stdbox_behaviour &number_behaviour();
const stdbox_behaviour &flonum_behaviour();

/* The view-side state of a standard box between events. */
struct interaction {
    bool pressed = false;   /* a message box held down */
    bool typing = false;    /* a number box taking typed digits */
    std::string typed;
    double startvalue = 0, starty = 0, step = 1, last = 0;
};
interaction &state_of(_jbox *b);
bool has_state(_jbox *b);
void forget_state(_jbox *b);

/* Whether the text the owner of a text field shows depends on the view's
 * lock: a frozen text, or a "getptr_forview" of the owner's own. */
bool text_reads_lock(void *owner);
/* The "lockindependent" of a class whose paint never reads the lock. */
long paints_alike_locked(_jbox *b);

/* The value a box shows ("getvalue"), 0 when it has none. */
double box_value(void *o);
/* Sends a number to the box's object, as a cord would. */
void send_number(void *o, double v, bool isfloat);

/* Key codes of the kernel's key events. */
enum {
    KEY_ESCAPE = -3, KEY_RETURN = -4, KEY_DELETE = -6, KEY_BACKSPACE = -7, KEY_UP = -9, KEY_DOWN = -10,
    KEY_PAD0 = -33, KEY_PAD9 = -42, KEY_PADMINUS = -44, KEY_PADPOINT = -48
};

/* Installers, run from the registration hooks. */
void install_objectbox(vekclass *c);
void install_placeholder(vekclass *c);
void install_inoutbox(vekclass *c);
void install_stdbox(vekclass *c);
/* "mousewheel" on the number boxes' objects (once their classes exist). */
void install_number_wheel();
void install_textfield(vekclass *c);

} // namespace boxpaint
#endif
