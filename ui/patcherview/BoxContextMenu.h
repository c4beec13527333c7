/* The context menu of a box in an unlocked view: the class's own items
 * ("contextmenu", asked with 0 for at most two entries, then with the
 * chosen number), then the reference item the view names for the
 * selection, as the Help menu's. */
#ifndef VEK_UI_PATCHERVIEW_BOXCONTEXTMENU_H
#define VEK_UI_PATCHERVIEW_BOXCONTEXTMENU_H

class BoxComponent;
class PatcherComponent;
class PatchlineComponent;

/* Shows the menu at the mouse and does what is chosen; false when the
 * view is locked. */
bool boxcontextmenu_show(BoxComponent &c);

/* The context menu of a box in a locked view, near the box: its
 * parameter's items (with "parameter_enable") and then the items of the
 * class's "locked_contextmenu" (asked with a count of 0 and the rest of
 * tables of up to 256 names, shortcut texts and check flags; "---" a
 * separator), in the box's parameter colours. A parameter item is the
 * parameter's to perform; the class is told its own item's number. False
 * when there are no items. */
bool boxcontextmenu_locked(BoxComponent &c);

/* The context menu of a cord in an unlocked view, at the mouse: the kinds
 * of its watchpoint (watch, break, both, print; the current one checked),
 * which add or change it, "Disable Watchpoint" and "Remove Watchpoint",
 * each one undo step, and "Watchpoints", which opens the window of them. */
void cordcontextmenu_show(PatcherComponent &canvas, PatchlineComponent &cord);
#endif
