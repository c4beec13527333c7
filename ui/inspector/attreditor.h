/* The inspector's rows ("attreditor"): one attribute of the inspected
 * objects, its label, category and order. */
#pragma once

#include "ui/inspector/inspector.h"
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"
#include "ui/dataview/jdataview.h"

#include <string>

namespace inspector {

void attreditor_initclass();
t_attreditor *attreditor_new(t_jinspector *x, _objectlist *objects, symbol *name, long inview, long objectattribute);
/* The label: the "label" setting when set and not empty, else the name. */
symbol *label_of(void *o, symbol *name);
/* A symbol setting of an attribute, or null. */
symbol *setting_sym(void *o, symbol *name, const char *setting);
/* The row's category name. */
std::string category_of(t_attreditor *row);
/* Category order: plain names byte-wise, then "#" names by the rest. */
bool category_before(const std::string &a, const std::string &b);
std::string category_title(const std::string &name);
/* Set while the data view sorts (its "sortdata"). */
void set_sortrecord(t_jdv_sortrec *rec);

} // namespace inspector
