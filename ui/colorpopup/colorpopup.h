/* The colour popup (ui/colorpopup/, library vekcolorpopup): the small
 * borderless "Palette" window a colour well opens under itself, built as a
 * patcher of swatch boxes; its palettes; the menu of dynamic (named theme)
 * colours; the boxes it is made of ("sw2" to "sw5", "slider",
 * "clickscreen"), and the "Interface Colors" editor. Its owner is a colour
 * well (ui/colour/colorwell.h). Main thread only. */
#ifndef VEK_UI_COLORPOPUP_COLORPOPUP_H
#define VEK_UI_COLORPOPUP_COLORPOPUP_H
#include "kernel/vek.h"

typedef struct t_jpopupmenu t_jpopupmenu;
typedef struct _jsurface t_jsurface;

/* Popup flags (object_new "colorpopup" with owner, y offset, flags). */
enum {
    COLORPOPUP_CAPTIONS = 0x01,
    COLORPOPUP_FILL = 0x08,
    COLORPOPUP_DYNAMIC = 0x10,
    COLORPOPUP_GRADIENT_ON_LEAVE = 0x20,
};

VEK_BEGIN_C
/* Start-up step: the classes of this library (after the patcher layer and
 * the inspector are up). */
void vekcolorpopup_init(void);

/* Opens the popup for a colour owner (a "colorwell" box's object) under
 * the owner rectangle given in screen coordinates; a popup already open is
 * closed first. The view is the patcher view the owner belongs to. Answers
 * the popup, or null. The data view's colour cell calls this. */
VEK_API object *colorpopup_open(object *owner, double yoffset, long flags, object *view, const _rect *screen);
/* The popup now open, or null. */
VEK_API object *colorpopup_current(void);
/* The popup's patcher and its view (tests, benchmarks). */
VEK_API object *colorpopup_getpatcher(object *popup);
VEK_API object *colorpopup_getview(object *popup);
/* A box (_jbox) of the popup by its role name ("grid", "slider", "hexlabel",
 * "fillmode", "color2icon", "palettename", "next", "previous", "tab", ...). */
VEK_API object *colorpopup_getbox(object *popup, const char *role);
/* Paste rule of the hex menu: 3 or 4 numbers (clamped to 0-1, alpha 1
 * when missing) or RRGGBB; 0 when the text is neither. */
VEK_API long colorpopup_parsecolortext(const char *text, _jrgba *out);

/* ---- palettes ---- */
VEK_API void colorpopup_initpalettes(void);
/* Forgets the palette list (tests: the next use builds it again). */
VEK_API void colorpopup_resetpalettes(void);
VEK_API long colorpopup_palettecount(void);
VEK_API _dictionary *colorpopup_getpalette(long index); /* borrowed */
VEK_API long colorpopup_currentpalette(void);
VEK_API void colorpopup_getpalettenames(long *count, symbol ***names);
VEK_API void colorpopup_store(_dictionary *palette, long index, const _jrgba *c);
VEK_API void colorpopup_initpalette(_dictionary *palette, const char *label);
VEK_API void colorpopup_readpalettesfromfolder(short folder);
VEK_API long colorpopup_readpalette(const char *filename, short folder);
/* Palette files (".vekpalette"): appended, or written with the label. */
VEK_API long colorpopup_importpalettefile(const char *filename, short folder);
VEK_API long colorpopup_exportpalettefile(_dictionary *palette, const char *filename, short folder);

/* ---- dynamic colours ---- */
VEK_API t_jpopupmenu *dynamiccolor_getmenu(object *owner, symbol *current, long flags, long *checkeditem,
                                           long *found, long essentialonly);
VEK_API void dynamiccolor_handlemenu(object *ignored, long item, symbol **label, long essentialonly);
/* A new 12 x 12 image of the colour (two triangles when translucent). */
t_jsurface *dynamiccolor_makecoloricon(const _jrgba *c);

/* ---- the interface colour editor ---- */
void coloreditor_initclass(void);
object *coloreditor_get(void);
/* Opens "Interface Colors" (the `vek` message "editcolors"). */
void coloreditor_open(void);
VEK_API long coloreditor_filefilter(const char *name);
/* Saves the editor's colours as NAME.vekcolors in the save folder (the
 * name as the dialog would give it; a name with a separator or ".." is
 * refused). 0 when written. */
VEK_API long coloreditor_savenamed(const char *name);
VEK_API long coloreditor_loadcolorfile(const char *name);
/* The colour files: the interfaces folder's, then the save folder's. */
VEK_API long coloreditor_getcolorfiles(symbol ***names);
VEK_API short coloreditor_savefolder(void);
VEK_END_C
#endif
