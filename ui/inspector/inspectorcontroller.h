/* The global inspector controller ("inspectorcontroller"): the inspector
 * that follows the selection of the active patcher view, in its own window
 * or, one for each window, in the window's drawer. */
#pragma once

#include "ui/inspector/inspector.h"

namespace inspector {

struct inspector_window;

/* Inspects the selection of the target view (again when forced, else only
 * when it changed); with nothing selected, the view's patcher. */
void checkselection(inspector_window *x, long force);
/* What every inspector window's controller answers (notifications, tab
 * names, the search field, "selectrow", ...). */
void add_common(vekclass *c);
/* Frees a controller of either class. */
void ctl_free(inspector_window *x);
/* Selects the attribute's row, showing "All" when its view hides it. */
void selectrow(inspector_window *x, symbol *name);

} // namespace inspector
