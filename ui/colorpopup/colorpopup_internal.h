/* What the files of the colour popup share. */
#pragma once
#include "ui/colorpopup/colorpopup.h"

namespace colorpopup {

enum { INFO_COUNT = 11 };

/* 11 atoms of colour information: c, shown, the transformation, index, amount. */
void info_set(atom *info, const _jrgba &c, const _jrgba &shown, symbol *transform, long index, double amount);
/* Four atoms from first on as a colour (opaque black when too few). */
_jrgba info_color(long ac, const atom *av, long first);
/* Notifies msg with the information as an atom array. */
void notify_info(void *x, const char *msg, const atom *info);

void boxes_initclasses();
void popup_initclass();
object *popup_owner(object *popup);
void colorwell_initclass();
/* The data views' colour cell (kind 4), in front of the cell maker installed before. */
void colourcell_install();

/* The palette the popups show now (index and display name). */
void setcurrentpalette(long index);
symbol *palettename(long index);
bool palette_readonly(long index);
/* Stores colour information (11 atoms, or none to clear) into swatch i of
 * the current palette; false when it is read-only. */
bool storeinfo(long index, long ac, const atom *av);
/* Writes the user palettes back into the simple preferences. */
void saveuserpalettes();

} // namespace colorpopup
