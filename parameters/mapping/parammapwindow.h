/* The mappings window's model: the rows of one top-level patcher's map
 * filtered to one source type ("midi" or "key", the tabs "MIDI" and
 * "Keyboard"), the text, value, menu, editability and dimming of each cell,
 * the edits of a cell (each one undo step, none when nothing changes), the
 * commands (remove the selected rows in one step, remove all, undo and redo
 * of mapping steps, save and load) and the learning focus that follows the
 * selected row. The window object (class "parameter_map_window" in
 * "nobox") hears the map's "updatewindow" and "updatefilter" and refills
 * itself. Main thread. */
#ifndef VEK_PARAMETERS_MAPPING_PARAMMAPWINDOW_H
#define VEK_PARAMETERS_MAPPING_PARAMMAPWINDOW_H
#include "kernel/extensions.h"
#include "kernel/types.h"
#include "parameters/mapping/parammap.h"

typedef struct _parameter_map_window t_parameter_map_window;

VEK_BEGIN_C
/* The class's extension point: the window's view joins it there. */
VEK_API extern const vek_class_extensions parameter_map_window_extensions;
VEK_API void parameter_map_window_initclass(void);
/* A window of the patcher's map (made when missing), filled. */
VEK_API t_parameter_map_window *parameter_map_window_new(void *patcher);
VEK_API symbol *parameter_map_window_getfilter(t_parameter_map_window *x);
VEK_API void *parameter_map_window_getpatcher(t_parameter_map_window *x);
/* The tab: shows the type, and switches mapping mode to it when it is on. */
VEK_API void parameter_map_window_settab(t_parameter_map_window *x, long tab);
VEK_API const char *parameter_map_window_tabname(long tab);   /* "MIDI", "Keyboard" */
/* Asks the map for its rows again. */
VEK_API void parameter_map_window_update(t_parameter_map_window *x);
VEK_API long parameter_map_window_rowcount(t_parameter_map_window *x);
VEK_API const t_parameter_mapinfo *parameter_map_window_row(t_parameter_map_window *x, long row);
/* Columns: "active", "type", "source", "parameter", "min", "max",
 * "exponent", "steps", "relative", "trigger", "pickup". */
VEK_API const char *parameter_map_window_columnlabel(symbol *column);
VEK_API void parameter_map_window_celltext(t_parameter_map_window *x, long row, symbol *column, char *text,
                                           long size);
/* The menu items of a mode column (null for other columns), count in *n. */
VEK_API const char *const *parameter_map_window_cellmenu(symbol *column, long *n);
/* The cell's value as one atom: "active", "steps" and the modes longs,
 * "min", "max" and "exponent" floats, "type", "source" (readable) and
 * "parameter" symbols; the symbol "INVALID" when none applies. */
VEK_API void parameter_map_window_cellvalue(t_parameter_map_window *x, long row, symbol *column, atom *value);
VEK_API long parameter_map_window_celleditable(t_parameter_map_window *x, long row, symbol *column);
/* Whether the cell is drawn in the disabled text colour. */
VEK_API long parameter_map_window_celldimmed(t_parameter_map_window *x, long row, symbol *column);
/* An edit of a cell: 0 when the map took it, -1 when it refused or
 * nothing changed. */
VEK_API long parameter_map_window_setvalue(t_parameter_map_window *x, long row, symbol *column, long ac, atom *av);
/* Selecting a row gives its parameter the learning focus. */
VEK_API void parameter_map_window_selectrow(t_parameter_map_window *x, long row);
/* Commands: "removemap" (the rows listed), "removeallmaps", "undo",
 * "redo", "savemappings", "loadmappings". */
VEK_API long parameter_map_window_command(t_parameter_map_window *x, symbol *command, long count, const long *rows);
/* Whether a command is enabled; text (256 bytes, may be null) receives the
 * menu text ("Undo Create Mapping"). */
VEK_API long parameter_map_window_commandenabled(t_parameter_map_window *x, symbol *command, char *text);
VEK_END_C
#endif
