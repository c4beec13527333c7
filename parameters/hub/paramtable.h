/* The parameters table's model: the 23 columns (one per parameter
 * attribute), each cell's text, value, menu and enabled state for one
 * parameter data object as its row, the edits (undoable attribute changes
 * through the patcher controller of the parameter's owner), the tool
 * column's actions, the order sort of the "#" column and the search
 * filter. The data view box of the parameters window asks these functions
 * for everything it shows. Main thread. */
#ifndef VEK_PARAMETERS_HUB_PARAMTABLE_H
#define VEK_PARAMETERS_HUB_PARAMTABLE_H
#include "kernel/types.h"

typedef struct _param_object t_param_object;

/* A column as made: name, header label, the prefix of its "_rowcomponent"
 * and "_setvalue" messages, sizes (0 keeps the data view's default), the
 * flags and the editor kind (1 check box, 2 text field, 5 menu). */
typedef struct _param_table_column {
    const char *name;
    const char *label;
    const char *prefix;
    short width, minwidth, maxwidth;
    char shown, hideable, sortable, draggable, numeric, autosize, textcolor;
    char editor;
    long options;
} t_param_table_column;

enum { PARAM_TABLE_COLUMNS = 23, PARAM_TABLE_MENU_MAX = 11 };

VEK_BEGIN_C
VEK_API const t_param_table_column *param_table_column(long i);
/* By column name, or by message prefix when byprefix is set; null when none. */
VEK_API const t_param_table_column *param_table_findcolumn(const char *name, long byprefix);

/* Whether the cell is enabled (editable, drawn in the normal colour). */
VEK_API long param_table_cellenabled(t_param_object *row, symbol *column, long disabled);
/* The cell's text; floatprecision 0 shows floats with two decimals. */
VEK_API void param_table_celltext(t_param_object *row, symbol *column, long floatprecision, char *text, long size);
/* The cell's value into av (capacity atoms); the count written. */
VEK_API long param_table_cellvalue(t_param_object *row, symbol *column, long capacity, atom *av);
/* The cell's menu: the item count (0 for none), the items (symbols, at
 * most PARAM_TABLE_MENU_MAX) and an enabled byte each. */
VEK_API long param_table_cellmenu(t_param_object *row, symbol *column, atom *items, char *enabled);
/* A menu column's item text as its number. */
VEK_API long param_table_itemnumber(symbol *column, long ac, const atom *av);
/* An edit: the converted value to the owner patcher's controller, which
 * records it as one undo step. 0, or -1 when dropped. */
VEK_API long param_table_setvalue(t_param_object *row, symbol *column, long ac, const atom *av);
/* The tool column's menu item chosen (0 reveal, 2 set to initial value,
 * 3 update initial value). */
VEK_API void param_table_tool(t_param_object *row, long index);
/* Shows the parameter's box in its patcher's first view. */
VEK_API void param_table_reveal(t_param_object *row);
/* The order sort: whether a sorts before b (ascending when forwards). */
VEK_API long param_table_order_before(t_param_object *a, t_param_object *b, long forwards);
/* Whether the search keeps the parameter: its long or short name holds
 * the text (case matters); every parameter for a null or empty text. */
VEK_API long param_table_matches(t_param_object *row, const char *text);
VEK_END_C
#endif
