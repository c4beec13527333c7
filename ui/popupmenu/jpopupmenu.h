/* The popup menu of the drawing API: a caller builds a menu item by item,
 * shows it at a point, next to a rectangle or near a box, and gets back the
 * id of the chosen item, 0 when the menu was dismissed. Each menu owns its
 * look and feel, so one menu's font, colours, metrics and style never
 * touch another's. Showing blocks until the menu closes; main thread only. */
#ifndef VEK_UI_POPUPMENU_JPOPUPMENU_H
#define VEK_UI_POPUPMENU_JPOPUPMENU_H
#include "kernel/vek.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"

#ifdef __cplusplus
#include "ui/popupmenu/JPopupMenuLookAndFeel.h"
#include <functional>
#include <memory>
#include <vector>

/* What a shown popup answers, instead of the toolkit's modal menu, while
 * set (tests); the chosen id or 0. */
using VekPopupAnswerer = std::function<int(const juce::PopupMenu &)>;
void vekpopup_setanswerer(VekPopupAnswerer answerer);
/* Shows a toolkit menu modally (or asks the answerer) and answers the
 * chosen id, 0 when dismissed or when there is no display. Every popup of
 * the interface, these and the menu objects' own, is shown through it. */
int vekpopup_show(juce::PopupMenu &menu, const juce::PopupMenu::Options &options);

struct t_jpopupmenu {
    juce::PopupMenu menu;
    std::unique_ptr<JPopupMenuLookAndFeel> look;
    std::vector<t_jpopupmenu *> owned;
};

/* A popup menu with a look and feel of its own, kept across assignments. */
class DarkStylePopupMenu : public juce::PopupMenu {
public:
    /* Colours from the named menu colours; the header colour when given. */
    DarkStylePopupMenu(double size, const _jrgba *headercolor);
    ~DarkStylePopupMenu() { setLookAndFeel(nullptr); }
    DarkStylePopupMenu &operator=(const juce::PopupMenu &other);
    JPopupMenuLookAndFeel &getLook() { return *look; }

private:
    std::unique_ptr<JPopupMenuLookAndFeel> look;
};
#else
typedef struct t_jpopupmenu t_jpopupmenu;
#endif

VEK_BEGIN_C
VEK_API t_jpopupmenu *jpopupmenu_create(void);
VEK_API void jpopupmenu_destroy(t_jpopupmenu *menu);
VEK_API void jpopupmenu_clear(t_jpopupmenu *menu);
VEK_API void jpopupmenu_additem(t_jpopupmenu *menu, int id, const char *text, const _jrgba *textcolor, int checked,
                                int disabled, t_jsurface *icon);
/* The shortcut text gives its last character with the command key. */
VEK_API void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, int id, const char *text, const _jrgba *textcolor,
                                            int checked, int disabled, t_jsurface *icon, void *drawable,
                                            const char *shortcut);
VEK_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, int disabled);
VEK_API void jpopupmenu_addsubmenu_owned(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, int disabled);
VEK_API void jpopupmenu_addseparator(t_jpopupmenu *menu);
VEK_API void jpopupmenu_addseperator(t_jpopupmenu *menu);
VEK_API void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text);
VEK_API void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, int id, object *owner);

VEK_API void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long margin, double size);
VEK_API void jpopupmenu_setcolors(t_jpopupmenu *menu, _jrgba text, _jrgba background, _jrgba highlightedtext,
                                  _jrgba highlightedbackground);
VEK_API void jpopupmenu_setheadercolor(t_jpopupmenu *menu, _jrgba color);
VEK_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
VEK_API void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, long width);
VEK_API long jpopupmenu_standardstyle_fontheight(double size);
VEK_API void jpopupmenu_setitemcallback(void (*fn)(void *data, const char *text, int id, int enabled, int ticked,
                                                   int separator),
                                        void *data);
/* Bits 32-63 of the options: the item to show; bit 0: scale with the view. */
VEK_API t_atom_long jpopupmenu_default_options(void);

VEK_API int jpopupmenu_popup(t_jpopupmenu *menu, _pt screen, int defitem);
VEK_API int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, _rect screen, int defitem);
VEK_API int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, _rect screen, int defitem);
VEK_API int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset, int defitem);
VEK_API int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, int defitem);
VEK_API int jpopupmenu_popup_nearbox_with_options(t_jpopupmenu *menu, object *box, object *view,
                                                  t_atom_long options);
VEK_API int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, _pt screen, int defitem, int compact);
VEK_API int jpopupmenu_popup_centered(t_jpopupmenu *menu, _pt screen, int defitem);
VEK_API void jmonitor_getdisplayrect_forpoint(long usable, _rect *rect, _pt point);
VEK_API void jpopupmenu_closeall(void);
VEK_END_C

#ifdef __cplusplus
juce::PopupMenu &jpopupmenu_getjucemenu(t_jpopupmenu *menu);
juce::PopupMenu jpopupmenu_copyjucemenu(t_jpopupmenu *menu);
#endif
#endif
