/* The parameters window of a parameter hub: a locked patcher window whose
 * one box ("param_hub_windata") holds a data view of the hub's parameters,
 * one row each, one column per attribute (the model of
 * parameters/hub/paramtable.h). The window ("param_hub_window",
 * nobox) fills and filters the rows, answers the toolbar's commands, and
 * keeps its rectangle and column layout in "parameter_window.json" in the
 * preferences folder. The hub opens it on "show_window". Main thread. */
#ifndef VEK_UI_PARAMWINDOW_PARAMWINDOW_H
#define VEK_UI_PARAMWINDOW_PARAMWINDOW_H
#include "kernel/vek.h"

typedef struct _param_hub t_param_hub;
typedef struct _jdataview t_jdataview;

VEK_BEGIN_C
/* Files the hooks that give the hub class "show_window" and a class named
 * "param_tester" a "dblclick" that opens the window of its object's hub
 * (an obtrusive error when the object has none). */
VEK_API void vekparamwindow_register(void);
VEK_API void param_hub_window_initclass(void);
VEK_API void param_hub_windata_initclass(void);
/* Opens the hub's window, or brings it forward. */
VEK_API void param_hub_show_window(t_param_hub *hub);
/* The window's table box and its data view (null without them). */
VEK_API object *param_hub_window_getwindata(object *window);
VEK_API t_jdataview *param_hub_windata_getdataview(object *windata);
VEK_API object *param_hub_window_getview(object *window);
/* The search of the window's search field. */
VEK_API void param_hub_window_performsearch(object *window, const char *text);
/* The banks window (bankswindow.cpp): the hub's "showbankswindow" opens
 * it, or brings it forward. */
VEK_API void param_banks_window_initclass(void);
VEK_API void param_banks_show_window(t_param_hub *hub);
VEK_API object *param_banks_window_getwindata(object *window);
VEK_API t_jdataview *param_banks_windata_getdataview(object *windata);
VEK_API void param_banks_add_showmethod(vekclass *c);
/* The mappings window's view (mapwindow.cpp): its table box class, and the
 * hook that gives the window model "makepatcherview". */
VEK_API void param_map_window_initclass(void);
VEK_API void param_map_window_register(void);
/* Forgets the rectangle read from the preferences file (tests). */
VEK_API void param_hub_window_resetsaverect(void);
VEK_END_C
#endif
