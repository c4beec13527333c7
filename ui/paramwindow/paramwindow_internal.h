/* What the parameter windows' table boxes share. */
#ifndef VEK_UI_PARAMWINDOW_PARAMWINDOW_INTERNAL_H
#define VEK_UI_PARAMWINDOW_PARAMWINDOW_INTERNAL_H
#include "patcher/jbox.h"
#include "ui/dataview/jdataview.h"

/* A table box's own part: jbox_new with the tables' box flags and the
 * box's attributes from its dictionary argument; 0 when it fails (the
 * caller frees the object). */
long paramwindow_initbox(_jbox *box, long ac, atom *av);
/* A data view for a table box: the box its client, sized to its box to the
 * right and bottom, the row height and the theme's colours. */
t_jdataview *paramwindow_newdataview(object *box, double rowheight);
/* The data view's selection, row, header text colours of the theme. */
void paramwindow_theme_colours(t_jdataview *dv);
/* The theme's disabled text colour into c. */
void paramwindow_disabled_colour(_jrgba *c);
#endif
