/* The kernel menu objects: a `_jm` is a plain tree of texts and flags that
 * serves both as a menu and as an item of a menu, and the menu-bar model
 * that shows a set of such trees as a menu bar and as popup menus.
 *
 * A `_jm` mirrors one command-model menu item for item, so positions (1-based)
 * in both always agree; every per-item call ignores a position outside the
 * menu. The "current model" receives newly inserted menus and key presses;
 * it is made on first need. Main thread only. */
#ifndef VEK_UI_MENUS_JM_H
#define VEK_UI_MENUS_JM_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include <vector>
struct _jm {
    object ob;
    std::vector<_jm *> *items;
    symbol *text;
    char separator, enabled, checked, header;
    t_atom_long cmdid;
    _jm *submenu;
    void *reference; /* the command-model menu that owns this menu */
};
class VekMenuModel;
#else
typedef struct _jm _jm;
typedef struct VekMenuModel VekMenuModel;
#endif

VEK_BEGIN_C
VEK_API void jm_initclass(void);
VEK_API _jm *jm_new(void *ignored, const char *text);
VEK_API long jm_appenditem(_jm *menu, const char *text);
VEK_API long jm_appendseparator(_jm *menu);
VEK_API long jm_itemcount(_jm *menu);
VEK_API void jm_deleteallitems(_jm *menu);
VEK_API void jm_deleteitem(_jm *menu, long position);
VEK_API void jm_delete(_jm *menu);
VEK_API void jm_setitem(_jm *menu, long position, long enabled);
VEK_API void jm_checkitem(_jm *menu, long position, long checked);
VEK_API void jm_setheader(_jm *menu, long position, long header);
VEK_API long jm_getcheck(_jm *menu, long position, long *checked);
VEK_API void jm_settext(_jm *menu, long position, const char *text);
/* Copies the item's text into buffer (at least 256 bytes); "" when none. */
VEK_API void jm_gettext(_jm *menu, long position, char *buffer);
VEK_API void jm_gettitle(_jm *menu, char *buffer);
VEK_API t_atom_long jm_getid(_jm *menu);
VEK_API void jm_setcmdid(_jm *menu, long position, t_atom_long id);
VEK_API void jm_assignsubmenu(_jm *menu, long position, _jm *submenu);
VEK_API void jm_setreference(_jm *menu, void *owner);
VEK_API void *jm_getreference(_jm *menu);
/* The item at a position, or null. */
VEK_API _jm *jm_item(_jm *menu, long position);
VEK_API long jm_gethelp(void);
VEK_API void jm_copyitems(void);
/* kind 1: a character key with the command modifier; kind 2: function key n. */
VEK_API void jm_setshortcut(void *ignored, t_atom_long id, long kind, t_atom_long key, long modifiers, long fkey);
VEK_API void jm_insertmenu(_jm *menu, long position);
VEK_API void jm_setbar(VekMenuModel *model);
VEK_API VekMenuModel *jm_getbar(void);
VEK_API void jm_destroybar(VekMenuModel *model);
VEK_API void jm_shutdown(void);
/* A model is being deleted: it is no longer current or installed. */
VEK_API void jm_forgetbar(VekMenuModel *model);
/* Command states may have changed: the bar updates once per main-loop pass. */
VEK_API void jm_update(void);
VEK_API t_atom_long jm_popup(_jm *menu, void *view, double x, double y, long defaultposition);
VEK_API long jmenu_jucecommandid(symbol *name);
VEK_END_C
#endif
