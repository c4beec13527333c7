/* "favoritesave": the client of the window frame's save-by-name bar that
 * saves a patcher's selection as a snippet. It proposes "snippet-" with
 * the class of the selection's first object and a serial of three digits
 * ("snippet-metro001", then "...002" after a save request), reports the
 * command that opened it, and on "cleanup" unchecks that command, tells
 * the view "commandupdate" and frees itself. A bar asked for within a
 * second of the last bar's disappearance is refused. The serial and that
 * time are shared by every instance for the run. */
#ifndef VEK_UI_WIDGETS_FAVORITESAVE_H
#define VEK_UI_WIDGETS_FAVORITESAVE_H
#include "kernel/vek.h"

/* The window frame's side: shows its save-by-name bar for a client. */
class SaveByNameHost {
public:
    virtual ~SaveByNameHost() = default;
    virtual void showSaveByName(object *client) = 0;
};

void favoritesave_initclass(void);
/* A new client for the view's selection (atoms: the first holds the box or
 * object naming the default), or null within 1,000 ms of the last
 * "disappeartime"; a frame shows its bar for it. The atoms are not copied. */
object *favoritesave_new(object *view, SaveByNameHost *frame, symbol *command, long count, atom *atoms);
#endif
