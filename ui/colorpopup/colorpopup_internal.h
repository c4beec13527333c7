/* What the files of the colour popup share. */
#pragma once
#include "ui/colorpopup/colorpopup.h"
#include "patcher/jbox.h"

#include <string>
#include <vector>

namespace colorpopup {

enum { INFO_COUNT = 11 };

/* A colour component: finite and within 0 to 1. */
double clamp01(double v);
/* A single file name: no separator, not ".", ".." or empty. */
bool plain_name(const char *name);
/* The names of a folder's files, sorted. */
std::vector<std::string> folder_names(short folder);

/* A box of class c made from its dictionary of attributes (none: no box):
 * defaults(x) before the box is set up, outlets(x) after, then the
 * attributes. */
template <typename T, typename Defaults, typename Outlets>
T *new_box(vekclass *c, long argc, atom *argv, long flags, Defaults defaults, Outlets outlets)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (T *)object_alloc(c);
    if (!x)
        return nullptr;
    defaults(x);
    if (jbox_new(&x->box, flags, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    outlets(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

/* 11 atoms of colour information: c, shown, the transformation, index, amount. */
void info_set(atom *info, const _jrgba &c, const _jrgba &shown, symbol *transform, long index, double amount);
/* Four atoms from first on as a colour (opaque black when too few). */
_jrgba info_color(long ac, const atom *av, long first);
/* Notifies msg with the information as an atom array. */
void notify_info(void *x, const char *msg, const atom *info);

void boxes_initclasses();
void popup_initclass();
object *popup_owner(object *popup);
/* The data views' colour cell (kind 4), in front of the cell maker installed before. */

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
