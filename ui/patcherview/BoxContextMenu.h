/* The context menu of a box in an unlocked view: the class's own items
 * ("contextmenu", asked with 0 for at most two entries, then with the
 * chosen number), then the reference item the view names for the
 * selection, as the Help menu's. */
#ifndef VEK_UI_PATCHERVIEW_BOXCONTEXTMENU_H
#define VEK_UI_PATCHERVIEW_BOXCONTEXTMENU_H

class BoxComponent;

/* Shows the menu at the mouse and does what is chosen; false when the
 * view is locked. */
bool boxcontextmenu_show(BoxComponent &c);

/* The context menu of a box in a locked view: the items of the class's
 * "locked_contextmenu" (asked with a count of 0 and tables of up to 256
 * names, shortcut texts and check flags; "---" a separator), then told the
 * chosen number. False when the class lists no items. */
bool boxcontextmenu_locked(BoxComponent &c);
#endif
