/* The system menu facade (see sysmenu.h): plain forwarding to the kernel
 * menu objects, so nothing above it depends on how menus are shown. */
#include "ui/menus/sysmenu.h"
#include "ui/menus/jmenu.h"

#include <cctype>
#include <cstring>
#include <string>

// Keeps no state of its own: menus, positions and command ids travel as arguments into the jm_
// functions, which own the menus and the current bar. Appending by text, registering a key and
// opening a popup do some work first; sysmenu_init and sysmenu_copyitems are empty, and
// sysmenu_gethelp answers a constant -1.
VEK_BEGIN_C

void sysmenu_init(void) {}
void sysmenu_shutdown(void) { jm_shutdown(); }
void sysmenu_update(void) { jm_update(); }
_jm *sysmenu_new(void *ignored, const char *title) { return jm_new(ignored, title); }
void sysmenu_dispose(_jm *menu) { jm_delete(menu); }
long sysmenu_appendseparator(_jm *menu) { return jm_appendseparator(menu); }

const char *sysmenu_appenditem(_jm *menu, const char *text)
{
    // A null text becomes "", since building a std::string from null is undefined, and so ends up
    // as the blank item.
    std::string t = text ? text : "";
    size_t n = t.size();
    // "Save/S" has '/' second to last and goes in raw; "1/4" has it too, but its leading digit
    // sends it on to be set as text.
    if (n >= 2 && t[n - 2] == '/' && !std::isdigit((unsigned char)t[0])) {
        jm_appenditem(menu, t.c_str());
        return gensym(t.c_str())->name;
    }
    // The item is made with a placeholder first, because jm_settext needs the position that
    // appending answers.
    long position = jm_appenditem(menu, "C");
    // A lone "-" is left unchanged; only longer texts such as "-x" get the leading space.
    if (t.size() > 1 && t[0] == '-')
        t = " " + t;
    else if (t.empty())
        t = " ";
    jm_settext(menu, position, t.c_str());
    // Answers the symbol's name, not t's buffer, which dies on return.
    return gensym(t.c_str())->name;
}

long sysmenu_appendrawitem(_jm *menu, const char *text) { return jm_appenditem(menu, text); }
long sysmenu_itemcount(_jm *menu) { return jm_itemcount(menu); }
void sysmenu_settext(_jm *menu, long position, const char *text) { jm_settext(menu, position, text); }
void sysmenu_gettext(_jm *menu, long position, char *buffer) { jm_gettext(menu, position, buffer); }
void sysmenu_gettitle(_jm *menu, char *buffer) { jm_gettitle(menu, buffer); }
void sysmenu_deleteitem(_jm *menu, long position) { jm_deleteitem(menu, position); }
void sysmenu_deleteallitems(_jm *menu) { jm_deleteallitems(menu); }
void sysmenu_setitem(_jm *menu, long position, long enabled) { jm_setitem(menu, position, enabled); }
void sysmenu_checkitem(_jm *menu, long position, long checked) { jm_checkitem(menu, position, checked); }
long sysmenu_getcheck(_jm *menu, long position, long *checked) { return jm_getcheck(menu, position, checked); }
void sysmenu_setheader(_jm *menu, long position, long header) { jm_setheader(menu, position, header); }
void sysmenu_cmdid_set(_jm *menu, long position, t_atom_long id) { jm_setcmdid(menu, position, id); }
void sysmenu_assignsubmenu(_jm *menu, long position, _jm *submenu) { jm_assignsubmenu(menu, position, submenu); }
void sysmenu_setreference(_jm *menu, long, void *owner) { jm_setreference(menu, owner); }
short sysmenu_getid(_jm *menu) { return (short)jm_getid(menu); }
long sysmenu_gethelp(void) { return -1; }
void sysmenu_copyitems(void) {}

void sysmenu_setshortcut(_jm *, t_atom_long id, long, long kind, t_atom_long key, long modifiers, long fkey)
{
    // Other kinds are dropped silently. The key is tied to the command id alone, so menu and
    // position go unused.
    if (kind == JSHORTCUT_CHAR || kind == JSHORTCUT_FKEY)
        jm_setshortcut(nullptr, id, kind, key, modifiers, fkey);
}

void sysmenu_insert(_jm *menu, long position) { jm_insertmenu(menu, position); }
void sysmenu_insertsubmenu(_jm *menu) { jm_insertmenu(menu, -1); }
VekMenuModel *sysmenu_getbar(void) { return jm_getbar(); }
void sysmenu_setbar(VekMenuModel *bar) { jm_setbar(bar); }
// Only unsets the bar; destroying it takes a separate sysmenu_destroybar call.
void sysmenu_clearbar(void) { jm_setbar(nullptr); }
void sysmenu_destroybar(VekMenuModel *bar) { jm_destroybar(bar); }

t_atom_long sysmenu_cmdid_popup(_jm *menu, double x, double y, long defaultposition)
{
    object *window = interface_gettopwindow();
    // Without an active window the view stays null and the popup is still requested.
    void *view = window ? object_method(window, VEK_SYM("getsyswind")) : nullptr;
    return jm_popup(menu, view, x, y, defaultposition);
}

VEK_END_C
