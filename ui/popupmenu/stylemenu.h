/* The style menu: the styles a patcher can use (its own, the library's and
 * the factory's) as a popup menu, and the style name a chosen item stands
 * for, a library style being copied into the patcher when it is chosen.
 * Item ids: 1 "No Style", 2000 + i local, 4000 + i library, 6000 + i
 * factory, i the index in the table's sorted names (OR-ed with base). */
#ifndef VEK_UI_POPUPMENU_STYLEMENU_H
#define VEK_UI_POPUPMENU_STYLEMENU_H
#include "ui/popupmenu/jpopupmenu.h"

VEK_BEGIN_C
/* A new menu (the caller destroys it), or null for a null context. *row:
 * the checked item's position among all entries (separators and headers
 * counted), -1 for none; *section: the headers above it. */
VEK_API t_jpopupmenu *style_getmenu(object *context, symbol *current, long base, long *row, long *section);
/* The text shown for a style: its name, "NAME (based on PARENT)" for a
 * style with a parent; valid until the next title. */
VEK_API void style_menutitle(object *context, symbol *name, char **title);
/* The style a chosen id stands for (the empty symbol for none), null for
 * a dismissed menu. */
VEK_API void style_handlemenu(object *context, long id, symbol **out);
/* A library style copied into the context's patcher: *name becomes the
 * name the patcher holds it under (an equal local style is reused, a
 * different one gets the next free "NAME-N"). */
VEK_API void style_merge(object *context, symbol **name);
VEK_END_C

#endif
