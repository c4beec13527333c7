/* The inspector box ("inspector"): its views, categories and filter. */
#pragma once

#include "ui/inspector/inspector.h"
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"

namespace inspector {

void jinspector_class();
void selectview(t_jinspector *x, long index);
void selectcategory(t_jinspector *x, symbol *name);
bool row_passes_text(t_attreditor *row, symbol *filter);
/* Takes the row out of the view and frees it. */
void jinspector_droprow(t_jinspector *x, t_attreditor *row);
/* Whether the inspector is still there (for work done later). */
bool inspector_alive(t_jinspector *x);
/* The view last chosen for inspectees of one class, or null. */
symbol *remembered_tab(_objectlist *list);

} // namespace inspector
