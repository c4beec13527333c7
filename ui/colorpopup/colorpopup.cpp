/* The colour popup: the nobox class "colorpopup". It builds a small locked
 * patcher of swatch boxes at fixed places, shows it in a borderless
 * popover under its owner (a colour well) and turns the boxes' notices
 * into colours for the owner. One popup is open at a time. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "graphics/jgraphics.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/registry.h"
#include "kernel/appinterfaces.h"
#include "kernel/time/defer.h"
#include "graphics/colorattr.h"
#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/fillcodec.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/windows/jkeyboard.h"
#include "ui/windows/jmouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace colorpopup;


// Starts with two spaces and ends the labels that open a menu, so the mark stands apart from text
// joined directly in front of it.
const char *const kDown = "  \xe2\x96\xbe";

// State of one popup. The mode chars come from the creation flags and stay put. filltype, dynamic
// and editing say what is shown, and the helpers below read them each time they lay out or refresh
// the boxes.
struct t_colorpopup {
    object ob;
    _jpatcher *patcher;
    object *view;
    object *owner;
    object *ownerview;
    // Role name to box, for the roles the modes asked for. It is held by pointer because the
    // struct comes from object_alloc, which runs no C++ constructor. colorpopup_free deletes it.
    std::map<std::string, _jbox *> *boxes;
    // color is the single colour. color1 and color2 are the two gradient colours and differ from
    // color only when gradientmode is on.
    _jrgba color, color1, color2;
    // filltype is 0 for a plain colour and 1 for a gradient. dynamic is 1 while the dynamic tab is
    // chosen. editing picks the gradient part: 0 for color1, 1 for color2, 2 for the gradient
    // settings.
    char filltype, dynamic, editing;
    char gradientmode, captionmode, dynamicmode, gradient_on_leave;
    char palettes_modified;
    double yoffset;
    // Guards against echoes. Each is set around writes that can make the owner or a box send a
    // notice back, and colorpopup_notify tests it before acting on such a notice.
    char updating, fillupdating, tabupdating;
    symbol *dynamiclabel;
};

vekclass *s_class;
t_colorpopup *s_current;
bool s_firstpopup = true;

// Gives null for a role that was not built in this mode, for example "tab" without dynamicmode.
// Callers lean on this and pass roles without checking the mode first.
_jbox *box(t_colorpopup *x, const char *role)
{
    auto it = x->boxes->find(role);
    return it == x->boxes->end() ? nullptr : it->second;
}

object *obj(t_colorpopup *x, const char *role)
{
    _jbox *b = box(x, role);
    return b ? (object *)jbox_get_object(b) : nullptr;
}

// With no owner the result is opaque black, the starting value of v.
_jrgba owner_rgba(t_colorpopup *x, const char *name)
{
    double v[4] = {0, 0, 0, 1};
    if (x->owner)
        object_attr_getdouble_array(x->owner, gensym(name), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

// Does not test the owner, so callers must have done so. updatecolor and update_dynamic_ui both
// return early without one.
void set_owner_rgba(t_colorpopup *x, const char *name, const _jrgba &c)
{
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(x->owner, gensym(name), 4, v);
}

// Sends the colour only if the owner has a method of that name. The pointer is to a local copy, so
// the receiver has to take the values before it returns.
void send_owner_color(t_colorpopup *x, const char *msg, const _jrgba &c)
{
    _jrgba copy = c;
    if (x->owner && zgetfn(x->owner, gensym(msg)))
        object_method(x->owner, gensym(msg), &copy);
}

// Tells the owner about its picker. open is 1 after a click on the picker box and 0 when the popup
// merely reports which colour is being edited.
void picker(t_colorpopup *x, long open, const _jrgba &c)
{
    _jrgba copy = c;
    if (x->owner && zgetfn(x->owner, VEK_SYM("picker")))
        object_method(x->owner, VEK_SYM("picker"), (void *)(t_ptr_int)open, &copy);
}

// The colour that the palette works on. Outside a gradient it is color. Inside one, editing 1
// gives color2, while 0 and 2 both give color1.
_jrgba edited(t_colorpopup *x)
{
    if (!x->gradientmode || !x->filltype)
        return x->color;
    return x->editing == 1 ? x->color2 : x->color1;
}

void set_text(_jbox *b, const std::string &text)
{
    if (!b)
        return;
    object *o = (object *)jbox_get_object(b);
    object_method(o, VEK_SYM("settext"), text.c_str());
    jbox_redraw(b);
}

void hide(t_colorpopup *x, const char *role, bool hidden)
{
    if (_jbox *b = box(x, role))
        jbox_set_hidden(b, hidden ? 1 : 0);
}

/* ---- building ---- */

double ypos(t_colorpopup *x, double y0)
{
    return y0 - 39 * !x->captionmode - 26 * !x->gradientmode + 26 * (x->dynamicmode != 0);
}

// Has to follow the same steps as ypos: 338 with all three rows, 286 with captions alone, 247 with
// none. The lowest row, y0 289 and 14 high, then ends 9 above the bottom edge in each layout.
double height_of(t_colorpopup *x)
{
    return (x->captionmode ? 286 : 247) + 52 - 26 * !x->gradientmode - 26 * !x->dynamicmode;
}

_jbox *make(t_colorpopup *x, const char *role, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Builds one box from attribute text, files it under its role and attaches the popup to its
// object, so that the box's notices reach colorpopup_notify. Text beyond 2047 characters is cut
// off. A failed box is not filed, so later lookups of its role give null.
_jbox *make(t_colorpopup *x, const char *role, const char *fmt, ...)
{
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign inside it is not read as a format a
    // second time.
    _jbox *b = newobject_sprintf(x->patcher, "%s", text);
    if (b) {
        (*x->boxes)[role] = b;
        object_attach_byptr(x, jbox_get_object(b));
    }
    return b;
}

// The wording is set after creation through set_text and not written into the attribute text, so
// it needs no quoting there.
_jbox *comment(t_colorpopup *x, const char *role, double l, double t, double w, double h, double size,
               const std::string &text, bool bold = false, bool hidden = false)
{
    _jbox *b = make(x, role,
                    "@vekclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname \"%s\" @fontsize %.2f "
                    "@fontface %d @hidden %d",
                    l, t, w, h, systemfontname(), size, bold ? 1 : 0, hidden ? 1 : 0);
    if (b) {
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("toolbar_enabled_off"), VEK_SYM("textcolor"));
        set_text(b, text);
    }
    return b;
}

// Makes the popup the listener of the click area. The box then calls clickscreen_mousedown and
// clickscreen_mouseup on it, which popup_initclass registers.
_jbox *screen(t_colorpopup *x, const char *role, double l, double t, double w, double h)
{
    _jbox *b = make(x, role, "@vekclass clickscreen @patching_rect %.2f %.2f %.2f %.2f", l, t, w, h);
    if (b)
        object_attr_setobj(jbox_get_object(b), VEK_SYM("listener"), (object *)x);
    return b;
}

// Does nothing if either end was not built.
void connect(t_colorpopup *x, const char *from, long outlet, const char *to)
{
    if (box(x, from) && box(x, to))
        jpatcher_connectobj(x->patcher, box(x, from), outlet, box(x, to), 0, 0, 0, 1);
}

void make_paletteboxes(t_colorpopup *x)
{
    // With captions the picker icon sits up in the caption rows and the field can take the full
    // width. Without them the icon, which spans x 7 to 23, stands beside the field, so the field
    // starts at 30. Both versions end at x 201.
    const double cx = x->captionmode ? 3 : 30, cw = x->captionmode ? 198 : 171;
    make(x, "field", "@vekclass sw2 @patching_rect %.2f %.2f %.2f %.2f @brightness %.2f", cx, ypos(x, 69), cw, 32.0,
         0.90);
    make(x, "strip", "@vekclass sw3 @patching_rect %.2f %.2f %.2f %.2f @linewidth 1", 3.0, ypos(x, 103), 198.0, 54.0);
    comment(x, "variationlabel", 3, ypos(x, 159), 122, 14, 12, std::string("mix with black") + " " + kDown);
    screen(x, "variationscreen", 3, ypos(x, 159), 122, 14);
    make(x, "variations", "@vekclass sw4 @patching_rect %.2f %.2f %.2f %.2f @count 5 @max 0.6 @min 0.0", 3.0,
         ypos(x, 179), 198.0, 30.0);
    comment(x, "opacitylabel", 3, ypos(x, 208), 38, 14, 12, str_tr("opacity"));
    make(x, "slider",
         "@vekclass slider @patching_rect %.2f %.2f %.2f %.2f @thickness 25 @size 101 @knobshape 3 @bgcolor 0 0 0 0 "
         "@knobcolor 0.6 0.6 0.6 1.",
         50.0, ypos(x, 213), 105.0, 12.0);
    comment(x, "opacity", 159, ypos(x, 208), 41, 14, 12, "100%");
    comment(x, "hexlabel", 172, ypos(x, 157), 26, 14, 12, "#");
    screen(x, "hexscreen", 172, ypos(x, 157), 26, 14);
    make(x, "grid", "@vekclass sw5 @patching_rect %.2f %.2f %.2f %.2f @rows 3 @columns 10", 3.0, ypos(x, 229), 198.0,
         58.0);
    comment(x, "previous", 3, ypos(x, 289), 16, 14, 12.5, "\xe2\x96\xb2");
    screen(x, "previousscreen", 3, ypos(x, 289), 16, 14);
    comment(x, "next", 20, ypos(x, 289), 16, 14, 12, "\xe2\x96\xbc");
    screen(x, "nextscreen", 20, ypos(x, 289), 16, 14);
    comment(x, "palettename", 45, ypos(x, 289), 118, 14, 12, "menu");
    screen(x, "palettescreen", 45, ypos(x, 289), 118, 14);
    // The 14 and both row heights apply only without captions. With captions the icon stays at 16,
    // whatever rows follow below.
    const double pickertop = x->captionmode ? 16 : 14 + 26 * x->gradientmode + 26 * (x->dynamicmode != 0);
    if (make(x, "picker",
             "@vekclass svgcolor @patching_rect %.2f %.2f %.2f %.2f @filename rainbow.svg @draggable 0 @togglemode 1",
             7.0, pickertop, 16.0, 16.0)) {
        atom a[8];
        const double m[8] = {1, 1, 1, 1, 0.5, 0.5, 0.5, 1};
        // Two RGBA values, white and then mid grey, in the same paired layout that recolor_icon
        // sends.
        for (int i = 0; i < 8; i++)
            atom_setfloat(a + i, m[i]);
        typedmess(obj(x, "picker"), VEK_SYM("remap_on"), 8, a);
    }
    // Patch cords pass a colour between the boxes without the popup's help. The chain from field
    // through strip and variations leads to the grid, and so does the slider. This matters because
    // the grid's notices are the ones that make colorpopup_notify call updatecolor.
    connect(x, "grid", 0, "field");
    connect(x, "grid", 0, "strip");
    connect(x, "grid", 0, "variations");
    connect(x, "grid", 1, "slider");
    connect(x, "field", 0, "strip");
    connect(x, "strip", 0, "variations");
    connect(x, "variations", 1, "grid");
    connect(x, "slider", 0, "grid");
}

// The first caption is the owner's captiontext. The second is built only if the owner has a
// stylemapname that is not empty.
void make_captions(t_colorpopup *x)
{
    symbol *caption = x->owner ? object_attr_getsym(x->owner, VEK_SYM("captiontext")) : nullptr;
    const char *fmt = "@vekclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname \"%s\" @fontface 1 "
                      "@fontsize 11 @textjustification 1";
    if (_jbox *b = make(x, "caption1", fmt, 35.0, 2.0, 165.0, 18.0, systemfontname())) {
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("toolbar_enabled_off"), VEK_SYM("textcolor"));
        set_text(b, caption ? caption->name : "");
    }
    symbol *stylemap = x->owner ? object_attr_getsym(x->owner, VEK_SYM("stylemapname")) : nullptr;
    if (!stylemap || !*stylemap->name)
        return;
    symbol *attrname = object_attr_getsym(x->owner, VEK_SYM("colorattrname"));
    std::string second = attrname ? attrname->name : "";
    // Symbols with the same text are the same pointer, so this compares names. An attribute
    // "bgcolor" mapped to "surface" reads "bgcolor (surface)"; mapped to itself it reads just
    // "bgcolor".
    if (stylemap != attrname)
        second += std::string(" (") + stylemap->name + ")";
    if (_jbox *b = make(x, "caption2", fmt, 35.0, 20.0, 165.0, 18.0, systemfontname())) {
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("toolbar_enabled_off"), VEK_SYM("textcolor"));
        set_text(b, second);
    }
}

void make_toolbar(t_colorpopup *x)
{
    // Here 72 already counts the tab row, unlike the y0 of ypos, so a missing tab row is taken
    // off: 72 with captions and tabs, 46 with captions alone, 7 with neither.
    const double top = 72 - 39 * !x->captionmode - 26 * !x->dynamicmode;
    comment(x, "fillmode", 3, top, 93, 20, 11, "", true);
    screen(x, "fillmodescreen", 3, top, 93, 20);
    const char *fmt = "@vekclass svgcolor @patching_rect %.2f %.2f %.2f %.2f @filename cp_rect_fill_frame.svg "
                      "@draggable 0";
    make(x, "color1icon", fmt, 120.0, top, 16.0, 16.0);
    make(x, "color2icon", fmt, 154.0, top, 16.0, 16.0);
    make(x, "settingsicon", "@vekclass svgcolor @patching_rect %.2f %.2f %.2f %.2f @filename pencil.svg @draggable 0",
         178.0, top, 17.0, 17.0);
    // The gradient editor lies over the same area as the palette boxes, so the two must not be
    // visible together. It starts hidden; updatesettings shows it and updatepalette hides the
    // palette under the matching condition.
    const double etop = ypos(x, 68);
    make(x, "gradient", "@vekclass filldemo @patching_rect %.2f %.2f %.2f %.2f @hidden 1 @editmode 1", 3.0, etop,
         198.0, 198.0);
    comment(x, "angle", 3, etop + 200, 98, 14, 11, "", false, true);
    comment(x, "blend", 98, etop + 200, 100, 14, 11, "", false, true);
}

void make_dynamicboxes(t_colorpopup *x)
{
    // Under the captions, whose second line ends at 38, or near the top edge when there are none.
    const double t = x->captionmode ? 44 : 5;
    std::string fixed = str_tr("Fixed"), dyn = x->dynamiclabel->name;
    // A tab name with a space in it is quoted so that @tabs takes it as one name. Without the
    // quotes "My Tab" would make two tabs.
    auto quote = [](const std::string &s) { return s.find(' ') != std::string::npos ? "\"" + s + "\"" : s; };
    if (_jbox *b = make(x, "tab",
                        "@vekclass tab @tabs %s %s @fontsize 11.6 @fontname \"%s\" @fontface bold @valign 1 "
                        "@segmented 1 @colorselectedtext 1 @patching_rect %.2f %.2f %.2f %.2f",
                        quote(fixed).c_str(), quote(dyn).c_str(), systemfontname(), 0.0, t, 204.0, 22.0)) {
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("toolbar_enabled_off"), VEK_SYM("tabcolor"));
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("inspector_tab"), VEK_SYM("htabcolor"));
    }
    char label[256];
    std::snprintf(label, sizeof label, "%s %s", str_tr("pick a color"), kDown);
    // The menu label, its click area and the preview start hidden. update_dynamictab shows them
    // when the dynamic tab is chosen.
    comment(x, "dynamicname", 5, t + 30, 194, 26, 12, label, false, true);
    make(x, "preview", "@vekclass panel @patching_rect %.2f %.2f %.2f %.2f @hidden 1 @rounded 0", 5.0, t + 52, 194.0,
         100.0);
    if (screen(x, "dynamicscreen", 5, t + 30, 194, 26))
        hide(x, "dynamicscreen", true);
}

/* ---- showing colours ---- */

void set_opacity(t_colorpopup *x, double alpha)
{
    // Clamped first and then rounded, so 0.456 shows as 46% and 1.2 as 100%. The slider was made
    // with 101 steps to hold 0 to 100.
    const long percent = std::lround(std::clamp(alpha, 0.0, 1.0) * 100);
    if (object *s = obj(x, "slider")) {
        atom a;
        atom_setlong(&a, percent);
        typedmess(s, VEK_SYM("set"), 1, &a);
    }
    set_text(box(x, "opacity"), std::to_string(percent) + "%");
}

// The fallback is the same text that make_paletteboxes first puts in the variation label.
symbol *current_transform(t_colorpopup *x)
{
    object *v = obj(x, "variations");
    symbol *t = v ? object_attr_getsym(v, VEK_SYM("transform")) : nullptr;
    return t ? t : VEK_SYM("mix with black");
}

void set_hexlabel(t_colorpopup *x, const _jrgba &c)
{
    (void)c;
    set_text(box(x, "hexlabel"), std::string("#") + kDown);
}

// Pushes a colour from the popup into the boxes, and does not write to the owner. It returns at
// once while updating is set, so callers that also write to the owner must let updatecolor finish
// first.
void showeditedcolor(t_colorpopup *x, const _jrgba &c)
{
    if (x->updating || (x->gradientmode && x->editing == 2))
        return;
    // Held during the sends below. If the grid answers them with colorchosen or coloredited,
    // colorpopup_notify drops the notice, and showing a colour does not turn into choosing one.
    x->updating = 1;
    atom info[INFO_COUNT];
    info_set(info, c, c, current_transform(x), 0, 0.0);
    for (const char *role : {"field", "strip", "variations"})
        if (object *o = obj(x, role))
            typedmess(o, VEK_SYM("colorinfo"), INFO_COUNT, info);
    set_opacity(x, c.alpha);
    if (object *g = obj(x, "grid")) {
        atom f;
        // The grid takes opacity as a percentage, the scale the slider also sends to it: an alpha
        // of 0.5 goes as 50.
        atom_setfloat(&f, c.alpha * 100);
        typedmess(g, VEK_SYM("float"), 1, &f);
        typedmess(g, VEK_SYM("colorinfo"), INFO_COUNT, info);
    }
    set_hexlabel(x, c);
    x->updating = 0;
}

// Sends two pairs of RGBA values: black becomes the first colour given, white the second. The off
// mapping is cleared beforehand so that the new pairs take the place of those from the last call.
void recolor_icon(t_colorpopup *x, const char *role, const _jrgba &black, const _jrgba &white)
{
    object *o = obj(x, role);
    if (!o)
        return;
    object_method(o, VEK_SYM("clear"), VEK_SYM("off"));
    atom a[16];
    const double v[16] = {0, 0, 0, 1, black.red, black.green, black.blue, black.alpha,
                          1, 1, 1, 1, white.red, white.green, white.blue, white.alpha};
    for (int i = 0; i < 16; i++)
        atom_setfloat(a + i, v[i]);
    typedmess(o, VEK_SYM("remap_off"), 16, a);
    jbox_redraw(box(x, role));
}

_jrgba named(const char *id)
{
    // Mid grey stands in if the lookup leaves the colour unset.
    _jrgba c = {0.5, 0.5, 0.5, 1};
    jcolor_getcolor(gensym(id), &c, nullptr);
    return c;
}

// Works only with gradientmode, the mode in which make_toolbar ran. It reads filltype, dynamic and
// editing, so those have to be set before the call.
void updatetoolbar(t_colorpopup *x)
{
    if (!x->gradientmode)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "%s %s", str_tr(x->filltype ? "Gradient" : "Color Fill"), kDown);
    set_text(box(x, "fillmode"), text);
    // The part icons have a meaning for a gradient on the fixed tab. In the other states they are
    // hidden, and recolouring them can be skipped.
    const bool icons = x->filltype && !x->dynamic;
    for (const char *role : {"color1icon", "color2icon", "settingsicon"})
        hide(x, role, !icons);
    hide(x, "fillmode", x->dynamic != 0);
    hide(x, "fillmodescreen", x->dynamic != 0);
    if (!icons)
        return;
    const _jrgba active = named("toolbar_active_unique"), off = named("toolbar_enabled_off");
    // The colour icons show the gradient colour in place of black and the selection state in place
    // of white. The settings icon carries its state in place of black, over the popup's background
    // colour.
    recolor_icon(x, "color1icon", x->color1, x->editing == 0 ? active : off);
    recolor_icon(x, "color2icon", x->color2, x->editing == 1 ? active : off);
    recolor_icon(x, "settingsicon", x->editing == 2 ? active : off, named("formatpalette_background"));
}

void refresh_gradientlabels(t_colorpopup *x)
{
    object *g = obj(x, "gradient");
    if (!g)
        return;
    char text[128];
    // The translated text is used as the format, so a translation must keep a float and then a
    // string conversion. The same holds for the blend text below, which takes one float.
    std::snprintf(text, sizeof text, str_tr("Angle: %.1f%s"), object_attr_getfloat(g, VEK_SYM("angle")), "\xc2\xb0");
    set_text(box(x, "angle"), text);
    // proportion is a fraction, so 0.25 reads as 25.0%.
    std::snprintf(text, sizeof text, str_tr("Blend Point: %.1f%%"), object_attr_getfloat(g, VEK_SYM("proportion")) * 100);
    set_text(box(x, "blend"), text);
}

// Shows or hides the gradient editor and, when it is shown, loads it from the owner: the owner's
// "get" fills a fillspec, that becomes a dictionary, and the dictionary is set as the editor's
// bgcolor.
void updatesettings(t_colorpopup *x)
{
    if (!x->gradientmode)
        return;
    const bool shown = x->filltype && x->editing == 2 && !x->dynamic;
    for (const char *role : {"gradient", "angle", "blend"})
        hide(x, role, !shown);
    if (!shown || !x->owner)
        return;
    _fillspec fs = {};
    if (!zgetfn(x->owner, VEK_SYM("get")))
        return;
    object_method(x->owner, VEK_SYM("get"), &fs);
    _dictionary *d = dictionary_new();
    fillspec_setdictionary(&fs, d);
    atom a;
    atom_setobj(&a, d);
    // While this is set, colorpopup_notify ignores colorchanged from the owner.
    x->fillupdating = 1;
    object_attr_setvalueof(obj(x, "gradient"), VEK_SYM("bgcolor"), 1, &a);
    x->fillupdating = 0;
    // The dictionary was made for this one transfer and is released here, after the editor has
    // been given its value.
    object_free(d);
    refresh_gradientlabels(x);
}

// The boxes that disappear together for the dynamic tab and for the gradient settings. A new
// palette box needs its role here, or it stays visible over the gradient editor. The picker icon
// is not listed because it is hidden separately.
const char *const kPaletteRoles[] = {"field",    "strip",          "variationlabel", "variationscreen", "variations",
                                     "opacitylabel", "slider",     "opacity",        "hexlabel",        "hexscreen",
                                     "grid",     "previous",       "previousscreen", "next",            "nextscreen",
                                     "palettename", "palettescreen"};

// Depends on dynamic, filltype and editing being up to date, since they decide whether the palette
// is visible.
void updatepalette(t_colorpopup *x)
{
    const bool hidden = x->dynamic || (x->gradientmode && x->filltype && x->editing == 2);
    for (const char *role : kPaletteRoles)
        hide(x, role, hidden);
    const _jrgba black = {0, 0, 0, 1};
    showeditedcolor(x, hidden && !x->dynamic ? black : edited(x));
}

// Shows the palette that is current now, by name and in the grid. To switch palettes, call
// setcurrentpalette first, as step_palette and palettemenu do. If there is no palette dictionary,
// the grid keeps what it had.
void setpalette(t_colorpopup *x)
{
    const long i = colorpopup_currentpalette();
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", palettename(i)->name, kDown);
    set_text(box(x, "palettename"), text);
    if (_dictionary *p = colorpopup_getpalette(i); p && obj(x, "grid")) {
        atom a;
        atom_setobj(&a, p);
        typedmess(obj(x, "grid"), VEK_SYM("palette"), 1, &a);
    }
}

/* A colour chosen in the popup goes to the owner. */
void updatecolor(t_colorpopup *x, const _jrgba &c)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", current_transform(x)->name, kDown);
    set_text(box(x, "variationlabel"), text);
    // The variation label above is refreshed even without an owner; the steps below need one.
    if (!x->owner)
        return;
    // The owner may answer the attribute write with attr_modified or colorchanged. With updating
    // set, colorpopup_notify takes neither as an outside change.
    x->updating = 1;
    // Chooses where the colour goes. A plain fill writes color. In a gradient, editing 0 writes
    // color1 and editing 1 writes color2, each with its icon. With editing 2 no colour is written.
    // The attribute is set before the updatecolor message, so the owner already holds the value
    // when the message comes.
    if (!x->gradientmode || !x->filltype) {
        x->color = c;
        set_owner_rgba(x, "color", c);
        send_owner_color(x, "updatecolor", c);
    } else if (x->editing != 2) {
        const char *which = x->editing == 1 ? "color2" : "color1";
        (x->editing == 1 ? x->color2 : x->color1) = c;
        recolor_icon(x, x->editing == 1 ? "color2icon" : "color1icon", c, named("toolbar_active_unique"));
        set_owner_rgba(x, which, c);
        send_owner_color(x, "updatecolor", c);
    }
    x->updating = 0;
    set_opacity(x, c.alpha);
}

// For colours that come from outside the boxes, such as pasted text or the owner's pickercolor.
// The boxes do not know them yet, so they have to be shown as well as sent. The order counts:
// updatecolor clears updating at its end, and showeditedcolor would return while it is set.
void apply_and_show(t_colorpopup *x, const _jrgba &c)
{
    updatecolor(x, c);
    showeditedcolor(x, c);
}

// Applies a filltype the caller has just stored in x. It goes to the owner first because
// updatesettings reads the fill back from the owner.
void refill(t_colorpopup *x)
{
    if (!x->owner)
        return;
    object_attr_setchar(x->owner, VEK_SYM("filltype"), x->filltype);
    updatetoolbar(x);
    updatepalette(x);
    updatesettings(x);
    send_owner_color(x, "updatecolor", x->color);
}

/* ---- menus ---- */

_rect screen_rect_of(t_colorpopup *x, const char *role)
{
    _rect r = {0, 0, 0, 0};
    _jbox *b = box(x, role);
    if (!b || !x->view)
        return r;
    jbox_get_patching_rect(b, &r);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(x->view, r.x, r.y, &sx, &sy);
    r.x = sx, r.y = sy;
    return r;
}

// Returns the id of the chosen item. Callers treat a result below 1 as no choice, which is why
// their item ids start at 1.
int popup_below(t_colorpopup *x, t_jpopupmenu *m, const char *role)
{
    return jpopupmenu_popup_belowrect(m, screen_rect_of(x, role), 0);
}

// The caller owns the menu and has to call jpopupmenu_destroy after the popup returns.
t_jpopupmenu *standard_menu()
{
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 1, 0, 12);
    return m;
}

void hexmenu(t_colorpopup *x)
{
    // The colour and the clipboard text are read before the menu opens, so the items act on what
    // the menu showed. Pure red, for example, is offered as "1.000 0.000 0.000 1.000".
    const _jrgba c = edited(x);
    char copyhex[128], copyfloats[160], floats[96];
    std::snprintf(copyhex, sizeof copyhex, str_tr("Copy Hex Value (%s)"), jgraphics_jrgba_tohexstring(&c, 0));
    std::snprintf(floats, sizeof floats, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
    std::snprintf(copyfloats, sizeof copyfloats, str_tr("Copy Float Values (%s)"), floats);
    const std::string clip = juce::SystemClipboard::getTextFromClipboard().toStdString();
    t_jpopupmenu *m = standard_menu();
    jpopupmenu_additem(m, 1, copyhex, nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, copyfloats, nullptr, 0, 0, nullptr);
    jpopupmenu_addseparator(m);
    // Disabled when the clipboard holds no text. Text that is no colour can still be picked, and
    // the parse below then leaves the colour as it was.
    jpopupmenu_additem(m, 3, str_tr("Paste"), nullptr, 0, clip.empty(), nullptr);
    const int choice = popup_below(x, m, "hexlabel");
    jpopupmenu_destroy(m);
    if (choice == 1)
        juce::SystemClipboard::copyTextToClipboard(jgraphics_jrgba_tohexstring(&c, 0));
    else if (choice == 2)
        juce::SystemClipboard::copyTextToClipboard(floats);
    else if (choice == 3) {
        _jrgba pasted;
        if (colorpopup_parsecolortext(clip.c_str(), &pasted))
            apply_and_show(x, pasted);
    }
}

void fillmodemenu(t_colorpopup *x)
{
    t_jpopupmenu *m = standard_menu();
    jpopupmenu_additem(m, 1, str_tr("Color Fill"), nullptr, x->filltype == 0, 0, nullptr);
    jpopupmenu_additem(m, 2, str_tr("Gradient"), nullptr, x->filltype == 1, 0, nullptr);
    const int choice = popup_below(x, m, "fillmode");
    jpopupmenu_destroy(m);
    if (choice < 1)
        return;
    // Item 1 becomes filltype 0 and item 2 becomes filltype 1.
    x->filltype = (char)(choice - 1);
    refill(x);
}

void variationmenu(t_colorpopup *x)
{
    object *v = obj(x, "variations");
    if (!v)
        return;
    atom names[16];
    long n = 0;
    object_method(v, VEK_SYM("gettransforms"), &n, names);
    symbol *current = current_transform(x);
    t_jpopupmenu *m = standard_menu();
    // Ids are the index plus one, so choosing item 2 later reads names[1].
    for (long i = 0; i < n; i++)
        jpopupmenu_additem(m, (int)i + 1, atom_getsym(names + i)->name, nullptr, atom_getsym(names + i) == current, 0,
                           nullptr);
    const int choice = popup_below(x, m, "variationlabel");
    jpopupmenu_destroy(m);
    if (choice < 1 || choice > n)
        return;
    // Set before the colour is shown again, because showeditedcolor sends current_transform along
    // with the colour and reads it from this attribute.
    object_attr_setsym(v, VEK_SYM("transform"), atom_getsym(names + choice - 1));
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", atom_getsym(names + choice - 1)->name, kDown);
    set_text(box(x, "variationlabel"), text);
    showeditedcolor(x, edited(x));
}

void step_palette(t_colorpopup *x, long delta)
{
    const long i = colorpopup_currentpalette() + delta;
    // Stops at both ends and does not wrap: stepping back from palette 0 does nothing.
    if (i < 0 || i >= colorpopup_palettecount())
        return;
    setcurrentpalette(i);
    setpalette(x);
}

// The ids run on from the palettes. With four palettes they are 1 to 4, import is 5 and export is
// 6. Export is offered only if the current palette is not read-only.
void palettemenu(t_colorpopup *x)
{
    long n = 0;
    symbol **names = nullptr;
    colorpopup_getpalettenames(&n, &names);
    const long current = colorpopup_currentpalette();
    t_jpopupmenu *m = standard_menu();
    for (long i = 0; i < n; i++)
        jpopupmenu_additem(m, (int)i + 1, names[i]->name, nullptr, i == current, 0, nullptr);
    jpopupmenu_addseparator(m);
    jpopupmenu_additem(m, (int)n + 1, str_tr("Import..."), nullptr, 0, 0, nullptr);
    if (!palette_readonly(current)) {
        char text[512];
        std::snprintf(text, sizeof text, str_tr("Export %s..."), names[current]->name);
        jpopupmenu_additem(m, (int)n + 2, text, nullptr, 0, 0, nullptr);
    }
    // The array of names belongs to this function. It is freed after its last use, the export
    // label above; the branches below need just n and current.
    sysmem_freeptr(names);
    const int choice = popup_below(x, m, "palettename");
    jpopupmenu_destroy(m);
    if (choice >= 1 && choice <= n) {
        setcurrentpalette(choice - 1);
        setpalette(x);
    } else if (choice == n + 1) {
        char name[VEK_FILENAME_MAX] = "";
        short path = 0;
        unsigned int type = 0, types[1] = {VEK_FOURCC('v', 'k', 'P', 'L')};
        // A result of zero is taken to mean that a file was chosen, here and for the save dialog
        // below.
        if (interface_open_dialog(name, &path, &type, types, 1) == 0)
            colorpopup_importpalettefile(name, path);
    } else if (choice == n + 2) {
        char name[VEK_FILENAME_MAX];
        std::snprintf(name, sizeof name, "%s", str_tr("untitled"));
        short path = 0;
        unsigned int type = VEK_FOURCC('v', 'k', 'P', 'L'), types[1] = {type};
        if (interface_saveasdialog_extended(name, &path, &type, types, 1) == 0)
            colorpopup_exportpalettefile(colorpopup_getpalette(current), name, path);
    }
}

/* ---- the dynamic tab ---- */

void update_dynamic_ui(t_colorpopup *x, symbol *id, symbol *label)
{
    if (!id && label)
        id = dynamiccolor_humanname_to_colorname(label);
    if (id && !label)
        label = dynamiccolor_colorname_to_humanname(id);
    if (!id || !label || !*id->name)
        return;
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", label->name, kDown);
    set_text(box(x, "dynamicname"), text);
    _jrgba c = {0, 0, 0, 0};
    dynamiccolor_rgba_from_colorname(&c, id);
    if (object *p = obj(x, "preview")) {
        const double v[4] = {c.red, c.green, c.blue, c.alpha};
        object_attr_setdouble_array(p, VEK_SYM("bgcolor"), 4, v);
        jbox_redraw(box(x, "preview"));
    }
    if (!x->owner)
        return;
    // Keeps the owner's answers from being read as outside changes. x->color is left alone, so it
    // still holds the fixed colour that refill sends when the user goes back to the fixed tab.
    x->updating = 1;
    set_owner_rgba(x, "color", c);
    if (zgetfn(x->owner, VEK_SYM("updatecolor_dynamic")))
        object_method(x->owner, VEK_SYM("updatecolor_dynamic"), id);
    x->updating = 0;
}

// Switches between the fixed and the dynamic tab. It may also be called with the state unchanged,
// to refresh, which is how colorpopup_update_dynamic uses it.
void update_dynamictab(t_colorpopup *x, bool on)
{
    // The old state is kept because the step back to a fixed fill further down must run only when
    // the dynamic tab is really being left.
    const bool was = x->dynamic != 0;
    // Stored before the three update calls, which read it to decide what to hide.
    x->dynamic = on ? 1 : 0;
    updatetoolbar(x);
    updatesettings(x);
    updatepalette(x);
    for (const char *role : {"dynamicname", "dynamicscreen", "preview"})
        hide(x, role, !on);
    if (on)
        hide(x, "picker", true);
    showeditedcolor(x, edited(x));
    // On entering the tab, a dynamic colour the owner already has is applied again, which fills in
    // the label and the preview.
    symbol *dyn = x->owner ? object_attr_getsym(x->owner, VEK_SYM("dynamiccolor")) : nullptr;
    if (on && dyn && *dyn->name)
        update_dynamic_ui(x, dyn, nullptr);
    if (was && !on) {
        // gradient_on_leave forces a gradient the first time the tab is left and is then cleared.
        // After that the owner's own filltype is used, or 0 without an owner.
        x->filltype = x->gradient_on_leave ? 1 : (x->owner ? (char)object_attr_getchar(x->owner, VEK_SYM("filltype")) : 0);
        x->gradient_on_leave = 0;
        refill(x);
    }
    // Moves the tab control to match when the change came from elsewhere. If the control itself
    // started it, colorpopup_notify has already set tabupdating and this is skipped. Index 0 is
    // the fixed tab and 1 the dynamic one, the order given to @tabs.
    if (!x->tabupdating && obj(x, "tab")) {
        x->tabupdating = 1;
        atom a;
        atom_setlong(&a, on ? 1 : 0);
        typedmess(obj(x, "tab"), VEK_SYM("int"), 1, &a);
        x->tabupdating = 0;
    }
}

void showdynamicmenu(t_colorpopup *x)
{
    long checked = -1, found = 0;
    // 1 unless the Option key is held. It is read once and passed to both calls, so the choice is
    // resolved against the same list the menu was built from, even if the key is released
    // meanwhile.
    const long essential = !(jkeyboard_getcurrentmodifiers() & VEK_MOD_OPTION);
    t_jpopupmenu *m = dynamiccolor_getmenu((object *)x, nullptr, 0, &checked, &found, essential);
    if (!m)
        return;
    const int choice = popup_below(x, m, "dynamicname");
    jpopupmenu_destroy(m);
    symbol *label = nullptr;
    dynamiccolor_handlemenu(nullptr, choice, &label, essential);
    if (label && *label->name)
        update_dynamic_ui(x, nullptr, label);
}

/* ---- the class ---- */

void *colorpopup_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_colorpopup *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->boxes = new std::map<std::string, _jbox *>();
    x->patcher = nullptr;
    x->view = x->ownerview = nullptr;
    x->owner = (object *)atom_getobj(argv);
    x->yoffset = argc > 1 ? atom_getfloat(argv + 1) : 0;
    const long flags = argc > 2 ? (long)atom_getlong(argv + 2) : (long)COLORPOPUP_CAPTIONS;
    x->captionmode = (flags & COLORPOPUP_CAPTIONS) != 0;
    x->gradientmode = (flags & COLORPOPUP_FILL) != 0;
    x->dynamicmode = (flags & COLORPOPUP_DYNAMIC) != 0;
    x->gradient_on_leave = (flags & COLORPOPUP_GRADIENT_ON_LEAVE) != 0;
    x->dynamic = x->editing = x->palettes_modified = 0;
    x->updating = x->fillupdating = x->tabupdating = 0;
    x->dynamiclabel = gensym_tr("Dynamic");
    // Without gradientmode filltype is held at 0 and both gradient colours are copies of color, so
    // later code can read them in each mode.
    x->filltype = x->gradientmode ? (char)object_attr_getchar(x->owner, VEK_SYM("filltype")) : 0;
    x->color = owner_rgba(x, "color");
    x->color1 = x->gradientmode ? owner_rgba(x, "color1") : x->color;
    x->color2 = x->gradientmode ? owner_rgba(x, "color2") : x->color;
    // The two calls link in opposite directions. The second is the one that brings the owner's
    // notices to colorpopup_notify.
    object_attach_byptr_register(x->owner, x, VEK_SYM("nobox"));
    object_attach_byptr(x, x->owner);
    // The first popup starts on palette 0. Later ones open on whichever palette was current last.
    if (s_firstpopup) {
        s_firstpopup = false;
        setcurrentpalette(0);
    }
    return x;
}

// Takes the popup apart in an order that tolerates notices arriving on the way: links are cut and
// fields cleared before the things they point to are freed.
void colorpopup_free(t_colorpopup *x)
{
    if (s_current == x)
        s_current = nullptr;
    // Changed palettes are written once, when the popup closes, and not on each stored colour.
    if (x->palettes_modified)
        saveuserpalettes();
    // The owner can be gone before its popup, so it is tested before it is detached and told that
    // the popup is hiding.
    if (x->owner && object_valid(x->owner)) {
        object_detach_byptr(x, x->owner);
        object_notify(x->owner, VEK_SYM("popuphiding"), x);
    }
    object *view = x->view;
    _jpatcher *patcher = x->patcher;
    // Cleared before the frees below, so a notice sent meanwhile does not find a view or patcher
    // that is half gone.
    x->view = nullptr;
    x->patcher = nullptr;
    // Must come before the patcher is freed, while the boxes still exist.
    for (auto &b : *x->boxes)
        object_detach_byptr(x, jbox_get_object(b.second));
    x->boxes->clear();
    if (view) {
        object_detach_byptr(x, view);
        object_free(view);
    }
    if (patcher)
        object_free(patcher);
    // Deleted last, because box() reads the map for notices that may still arrive while the view
    // and patcher are freed.
    delete x->boxes;
}

// Centres the popup, 204 wide, under the owner: an owner at x 100 with width 20 gives 110 - 102 =
// 8. The position is then moved to fit the display that holds the owner's corner. If no display
// rectangle is found, it stays as computed.
void place(t_colorpopup *x, _rect owner, _rect *out)
{
    const double h = height_of(x);
    double left = owner.x + owner.width / 2 - 102, top = owner.y + owner.height + x->yoffset;
    _rect display = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, &display, _pt{owner.x, owner.y});
    if (display.width > 0 && display.height > 0) {
        if (left < display.x)
            left = display.x;
        if (left + 204 > display.x + display.width)
            left = display.x + display.width - 204;
        // No room below, so it goes above the owner, without yoffset. With h 286 and a display
        // ending at 900, a top of 700 would reach 986, and the top becomes owner.y - 286.
        if (top + h > display.y + display.height)
            top = owner.y - h;
    }
    *out = {left, top, 204, h};
}

// Expects two views and the owner's rectangle on screen as four floats. It works once per popup:
// after the patcher exists, further calls return at once.
void colorpopup_show(t_colorpopup *x, symbol *, long argc, atom *argv)
{
    if (argc < 6 || x->patcher)
        return;
    // The popup that is still open is freed before this one is built, which keeps to one at a
    // time. Its free function also clears s_current.
    if (s_current && s_current != x)
        object_free(s_current);
    object *view = (object *)atom_getobj(argv);
    x->ownerview = (object *)atom_getobj(argv + 1);
    (void)view;
    const _rect owner = {atom_getfloat(argv + 2), atom_getfloat(argv + 3), atom_getfloat(argv + 4),
                         atom_getfloat(argv + 5)};
    _rect r;
    place(x, owner, &r);
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher)
        return;
    jpatcher_set_defrect(x->patcher, &r);
    jpatcher_set_title(x->patcher, gensym_tr("Palette"));
    const _jrgba bg = named("formatpalette_background");
    const double c[4] = {bg.red, bg.green, bg.blue, bg.alpha};
    object_attr_setdouble_array(x->patcher, VEK_SYM("bgcolor"), 4, c);
    object_attr_setdouble_array(x->patcher, VEK_SYM("locked_bgcolor"), 4, c);
    for (const char *a : {"presentation", "toolbarvisible", "cansave", "enablehscroll", "enablevscroll"})
        object_attr_setchar(x->patcher, gensym(a), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    make_paletteboxes(x);
    if (x->captionmode)
        make_captions(x);
    if (x->gradientmode)
        make_toolbar(x);
    if (x->dynamicmode)
        make_dynamicboxes(x);
    /* the click areas take the clicks on their labels */
    for (auto &b : *x->boxes)
        if (b.first.size() > 6 && b.first.compare(b.first.size() - 6, 6, "screen") == 0)
            jbox_bringtofront(b.second);
    // These look the boxes up by role, so they run after the boxes are built. They also set the
    // first visible state and hide what the current fill does not use.
    setpalette(x);
    updatepalette(x);
    updatetoolbar(x);
    updatesettings(x);
    _dictionary *d = dictionary_new();
    // The holder is told not to dismiss or animate by itself. Here the popup ends through
    // clickinscreen, or when the view's visible attribute goes to 0.
    for (const char *k : {"autodismiss", "animationtime", "candragbackground"})
        dictionary_appendlong(d, gensym(k), 0);
    dictionary_appendlong(d, VEK_SYM("followownerview"), 1);
    dictionary_appendlong(d, VEK_SYM("followedges"), 6);
    dictionary_appendlong(d, VEK_SYM("animationgrowpos"), 1);
    dictionary_appendfloat(d, VEK_SYM("borderthickness"), 0);
    dictionary_appendfloat(d, VEK_SYM("bordercornersize"), 0);
    atom border[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(border + i, 0.85);
    atom_setfloat(border + 3, 0);
    dictionary_appendatoms(d, VEK_SYM("bordercolor"), 4, border);
    // The view is borrowed. The flag keeps object_free(d) below from freeing it along with the
    // dictionary.
    if (x->ownerview)
        dictionary_appendobject_flags(d, VEK_SYM("ownerview"), x->ownerview, DICTIONARY_FLAG_NOFREE);
    atom args[3];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, VEK_SYM("jpopupholder"));
    atom_setobj(args + 2, d);
    x->view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 3, args);
    object_free(d);
    if (x->view) {
        // Attached before the view is made visible, so that later changes of its visible attribute
        // are reported to colorpopup_notify.
        object_attach_byptr(x, x->view);
        object_method(x->view, VEK_SYM("vis"));
    }
    // If the owner already has a dynamic colour, its dynamiccolor_on decides which tab opens, and
    // the function ends there without the picker message. Otherwise the fixed tab is set up and
    // the picker is told the colour.
    if (x->dynamicmode) {
        symbol *dyn = x->owner ? object_attr_getsym(x->owner, VEK_SYM("dynamiccolor")) : nullptr;
        if (dyn && *dyn->name) {
            update_dynamictab(x, object_attr_getchar(x->owner, VEK_SYM("dynamiccolor_on")) ? true : x->dynamic != 0);
            s_current = x;
            return;
        }
        update_dynamictab(x, x->dynamic != 0);
    }
    picker(x, 0, edited(x));
    s_current = x;
}

// For an owner that has moved: takes its new rectangle, works out the place again as
// colorpopup_show did, and moves the holder. Before the view exists it does nothing.
void colorpopup_updateviewrect(t_colorpopup *x, symbol *, long argc, atom *argv)
{
    if (argc < 4 || !x->view)
        return;
    _rect r;
    place(x, {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)}, &r);
    object *holder = (object *)object_method(x->view, VEK_SYM("getholder"), nullptr);
    if (holder)
        object_method(holder, VEK_SYM("setrect"), &r);
}

// Frees the popup at once, so the sender must not use its pointer after this message.
void colorpopup_clickinscreen(t_colorpopup *x) { object_free(x); }

// Reads the owner's dynamic colour again. It is skipped while updating is set, because
// update_dynamic_ui may have caused the change itself.
void colorpopup_update_dynamic(t_colorpopup *x)
{
    if (!x->updating)
        update_dynamictab(x, x->dynamic != 0);
}

bool shown(_jbox *b) { return b && !jbox_get_hidden(b); }

// Menus open on the press, while the palette arrows act on release in colorpopup_mouseup. A hidden
// click area is ignored. As that test also rejects null, a role that was not built cannot match
// here.
void colorpopup_mousedown(t_colorpopup *x, _jbox *screen)
{
    if (!shown(screen))
        return;
    if (screen == box(x, "variationscreen"))
        variationmenu(x);
    else if (screen == box(x, "fillmodescreen"))
        fillmodemenu(x);
    else if (screen == box(x, "palettescreen"))
        palettemenu(x);
    else if (screen == box(x, "hexscreen"))
        hexmenu(x);
    else if (screen == box(x, "dynamicscreen"))
        showdynamicmenu(x);
}

void colorpopup_mouseup(t_colorpopup *x, _jbox *screen)
{
    // The null test comes first because box() gives null for a missing role, and a null screen
    // would otherwise equal it.
    if (screen && screen == box(x, "nextscreen") && shown(screen))
        step_palette(x, 1);
    else if (screen && screen == box(x, "previousscreen") && shown(screen))
        step_palette(x, -1);
}

// Data that is missing or not an atomarray is passed on as a null list of length zero.
_jrgba data_color(void *data, long first)
{
    long ac = 0;
    atom *av = nullptr;
    if (data && object_classname(data) == VEK_SYM("atomarray"))
        atomarray_getatoms((_atomarray *)data, &ac, &av);
    return info_color(ac, av, first);
}

void select_part(t_colorpopup *x, char part)
{
    // Set first, since the three updates below read it to mark the icon and to swap the palette
    // with the gradient editor.
    x->editing = part;
    updatetoolbar(x);
    updatepalette(x);
    updatesettings(x);
    if (x->dynamicmode)
        hide(x, "picker", true);
    // The settings part has no colour of its own, so the picker hears about parts 0 and 1 only.
    if (part < 2)
        picker(x, 0, edited(x));
}

// Sorts notices by sender: the view first, then the owner, and whatever is left is matched against
// the boxes by role. The first two branches return even for messages they do not use.
void colorpopup_notify(t_colorpopup *x, symbol *, symbol *msg, void *sender, void *data)
{
    const std::string m = msg ? msg->name : "";
    if (sender == x->view && x->view) {
        if (m == "attr_modified" && data && attr_getname(data) == VEK_SYM("visible") &&
            !object_attr_getchar(x->view, VEK_SYM("visible"))) {
            // The view is still sending this notice, and freeing the popup frees the view.
            // Deferring lets the call return first.
            defer_low(x, (method)object_free, nullptr, 0, nullptr);
        }
        return;
    }
    if (sender == x->owner) {
        if (m == "attr_modified" && data) {
            symbol *name = attr_getname(data);
            if (name == VEK_SYM("pickercolor"))
                apply_and_show(x, owner_rgba(x, "pickercolor"));
            else if (name == VEK_SYM("color") && !x->updating)
                set_opacity(x, edited(x).alpha);
        } else if (m == "colorchanged" && !x->updating && !x->fillupdating) {
            // The owner was changed from outside, so the popup's copies are read again before the
            // boxes are redrawn. Changes made by the popup itself are kept out by the two guards
            // in the condition.
            x->filltype = x->gradientmode ? (char)object_attr_getchar(x->owner, VEK_SYM("filltype")) : 0;
            x->color = owner_rgba(x, "color");
            if (x->gradientmode) {
                x->color1 = owner_rgba(x, "color1");
                x->color2 = owner_rgba(x, "color2");
            }
            updatetoolbar(x);
            updatesettings(x);
            showeditedcolor(x, edited(x));
        }
        return;
    }
    // Tests sender as well, because obj() gives null for a role that was not built and a null
    // sender would then match it.
    auto is = [&](const char *role) { return sender && sender == (void *)obj(x, role); };
    // The start and end of a drag go to the owner as the two ends of a transaction, with the
    // colour changes of the drag in between.
    if (m == "drag_start" || m == "drag_end" || m == "slider_mousedown" || m == "slider_mouseup") {
        if (x->owner && zgetfn(x->owner, VEK_SYM("colornotify")))
            object_method(x->owner, VEK_SYM("colornotify"),
                          gensym(m == "drag_start" || m == "slider_mousedown" ? "colorwell_begintransaction"
                                                                           : "colorwell_endtransaction"));
        return;
    }
    if (is("tab") && m == "attr_modified" && data && attr_getname(data) == VEK_SYM("activetab")) {
        if (!x->tabupdating) {
            // Set around the call so that update_dynamictab does not set the tab control again,
            // which would raise this notice once more.
            x->tabupdating = 1;
            update_dynamictab(x, object_attr_getsym(obj(x, "tab"), VEK_SYM("activetabname")) == x->dynamiclabel);
            x->tabupdating = 0;
        }
    } else if (is("slider") && m == "modified") {
        long v = 0;
        object_method(obj(x, "slider"), VEK_SYM("getvalue"), &v);
        // Changes the text alone. The new opacity reaches the colour through the slider's cord to
        // the grid.
        set_text(box(x, "opacity"), std::to_string(v) + "%");
    } else if (is("grid") && (m == "colorchosen" || m == "coloredited")) {
        // The boxes already pass the colour among themselves, so it is only sent to the owner and
        // not shown again.
        if (!x->updating)
            updatecolor(x, data_color(data, 4));
    } else if (is("grid") && m == "colorstored") {
        // For colorstored, data is no object but a number. It goes to the grid to fetch the stored
        // colour and to storeinfo, and success marks the palettes for saving in colorpopup_free.
        atom info[INFO_COUNT];
        long ac = 0;
        object_method(obj(x, "grid"), VEK_SYM("getcolorinfo"), (void *)data, &ac, info);
        if (storeinfo((long)(intptr_t)data, ac, info))
            x->palettes_modified = 1;
    } else if (is("variations") && m == "coloredited") {
        showeditedcolor(x, data_color(data, 4));
    } else if (is("gradient") && m == "fill_dictionary_changed" && x->owner) {
        // Keeps colorchanged, which the owner may send in answer to "set", from reloading the
        // editor while the user works in it. The edited fill goes from the gradient box into fs,
        // then to the owner, and the labels follow.
        x->fillupdating = 1;
        _fillspec fs = {};
        object_attr_getfillspec(obj(x, "gradient"), VEK_SYM("bgcolor"), &fs);
        if (zgetfn(x->owner, VEK_SYM("set")))
            object_method(x->owner, VEK_SYM("set"), &fs, (void *)(t_ptr_int)1);
        send_owner_color(x, "updatecolor", edited(x));
        refresh_gradientlabels(x);
        x->fillupdating = 0;
    } else if (m == "mouseup") {
        if (is("picker"))
            picker(x, 1, edited(x));
        else if (is("color1icon"))
            select_part(x, 0);
        else if (is("color2icon"))
            select_part(x, 1);
        else if (is("settingsicon"))
            select_part(x, 2);
    }
}

/* The click areas' listener calls. */
void clickscreen_down(t_colorpopup *x, _jbox *screen, object *, void *, void *, void *) { colorpopup_mousedown(x, screen); }
void clickscreen_up(t_colorpopup *x, _jbox *screen, object *, void *, void *, void *) { colorpopup_mouseup(x, screen); }

} // namespace

namespace colorpopup {

// Can be called again without harm: once s_class is set it returns. colorpopup_open calls it each
// time before it makes a popup.
void popup_initclass()
{
    if (s_class)
        return;
    vekclass *c = class_new("colorpopup", (method)colorpopup_new, (method)colorpopup_free, sizeof(t_colorpopup),
                            nullptr, ATOM_GIMME, 0L);
    class_addmethod(c, (method)colorpopup_show, "show", ATOM_GIMME, 0L);
    class_addmethod(c, (method)colorpopup_updateviewrect, "updateviewrect", ATOM_GIMME, 0L);
    class_addmethod(c, (method)colorpopup_clickinscreen, "clickinscreen", 0L);
    class_addmethod(c, (method)colorpopup_update_dynamic, "update_dynamic", 0L);
    class_addmethod(c, (method)clickscreen_down, "clickscreen_mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)clickscreen_up, "clickscreen_mouseup", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorpopup_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

// The cast is unchecked, so p must be null or a colorpopup. The owner is returned without passing
// on ownership.
object *popup_owner(object *p) { return p ? ((t_colorpopup *)p)->owner : nullptr; }

} // namespace colorpopup

VEK_BEGIN_C

object *colorpopup_open(object *owner, double yoffset, long flags, object *view, const _rect *screen)
{
    // screen is read for the position further down, so it is as necessary as the owner.
    if (!owner || !screen)
        return nullptr;
    colorpopup::popup_initclass();
    // Same order as colorpopup_new reads them: owner, offset, flags.
    atom args[3];
    atom_setobj(args, owner);
    atom_setfloat(args + 1, yoffset);
    atom_setlong(args + 2, flags);
    object *p = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("colorpopup"), 3, args);
    if (!p)
        return nullptr;
    // The one view fills both view slots, followed by the owner's rectangle in the order
    // colorpopup_show expects.
    atom show[6];
    atom_setobj(show, view);
    atom_setobj(show + 1, view);
    atom_setfloat(show + 2, screen->x), atom_setfloat(show + 3, screen->y);
    atom_setfloat(show + 4, screen->width), atom_setfloat(show + 5, screen->height);
    typedmess(p, VEK_SYM("show"), 6, show);
    return p;
}

// Null when no popup is open. A popup becomes current at the end of colorpopup_show and stops
// being so at the start of colorpopup_free.
object *colorpopup_current(void) { return (object *)s_current; }
object *colorpopup_getpatcher(object *p) { return p ? (object *)((t_colorpopup *)p)->patcher : nullptr; }
object *colorpopup_getview(object *p) { return p ? ((t_colorpopup *)p)->view : nullptr; }
object *colorpopup_getbox(object *p, const char *role) { return p ? (object *)box((t_colorpopup *)p, role) : nullptr; }

// Reads a colour from text, first as three or four floats, then as six hex digits. It returns 1 on
// success; on 0, out is untouched.
long colorpopup_parsecolortext(const char *text, _jrgba *out)
{
    if (!text || !out)
        return 0;
    double v[4] = {0, 0, 0, 1};
    int used = 0;
    const int n = std::sscanf(text, " %lf %lf %lf %lf %n", v, v + 1, v + 2, v + 3, &used);
    // Three numbers suffice and alpha is then 1. Values are clamped and those that are not finite
    // become 0, so "1.5 0.2 0" gives 1, 0.2, 0 and 1. With fewer than three numbers the text is
    // tried as hex, which lets "123456" through to the second form.
    if (n >= 3) {
        auto c01 = [](double d) { return std::isfinite(d) ? std::clamp(d, 0.0, 1.0) : 0.0; };
        *out = {c01(v[0]), c01(v[1]), c01(v[2]), n == 4 ? c01(v[3]) : 1.0};
        return 1;
    }
    const char *s = text;
    while (*s == ' ' || *s == '\t' || *s == '#')
        s++;
    unsigned int hex = 0;
    int len = 0;
    // len must be 6, so "#fff" is refused. "#FF8000" gives 255, 128 and 0, that is 1.0, about
    // 0.502 and 0.0. Text after the sixth digit is ignored, and alpha is 1.
    if (std::sscanf(s, "%6x%n", &hex, &len) == 1 && len == 6) {
        *out = {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, 1.0};
        return 1;
    }
    return 0;
}

VEK_END_C
