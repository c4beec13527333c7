/* The data view: the model behind the application's tables. It holds the
 * columns, the rows (pointer-sized references chosen by its client, in
 * sections) and the presentation settings, but no cell data: every text,
 * value and colour is asked of the client by message. Each patcher view
 * that shows it has one DataViewComponent, which hears every change as a
 * notification and relays it to the objects attached to the data view.
 * Main thread only, but for the redraw requests, which reach the
 * components through a queue element or defer. */
#ifndef VEK_UI_DATAVIEW_JDATAVIEW_H
#define VEK_UI_DATAVIEW_JDATAVIEW_H
#include "kernel/vek.h"

typedef struct _jdataview t_jdataview;
typedef struct _jcolumn t_jcolumn;
typedef struct _jdv_section t_jdv_section;
typedef struct _jsurface t_jsurface;

/* A cell named in a notification: the row's index in its section (-1 for
 * none), the column id (-1 for none), the section, and a fourth value (the
 * enabled flag of "rowenabled" and "cellenabled", else 0). */
typedef struct _celldesc {
    t_atom_long row;
    t_atom_long column;
    t_jdv_section *section;
    t_atom_long value;
} t_celldesc;

/* The kinds of a cell's editor component, a column's or the client's
 * answer to the column's row-component message (none: the cell is painted). */
enum {
    JDV_CELL_NONE = 0,
    JDV_CELL_CHECKBOX = 1,
    JDV_CELL_TEXT = 2,
    JDV_CELL_SLIDER = 3,
    JDV_CELL_COLOR = 4,
    JDV_CELL_MENU = 5
};
/* The cell option of every kind that disables the editor component. */
enum { JDV_CELL_DISABLED = 0x1000 };

/* What a custom sort's "sortdata" handler reads: the column being sorted,
 * the direction (1 ascending), the client and the data view. */
typedef struct _jdv_sortrec {
    t_jcolumn *column;
    char forwards;
    object *client;
    t_jdataview *dataview;
} t_jdv_sortrec;

VEK_BEGIN_C

/* The "jdataview" and "jcolumn" classes (once). */
void jdataview_initclass(void);

/* ---- object and views ---- */
VEK_API t_jdataview *jdataview_new(void);
VEK_API void jdataview_setclient(t_jdataview *x, object *client);
object *jdataview_getclient(t_jdataview *x);
void jdataview_setcontext(t_jdataview *x, void *context);
void *jdataview_getcontext(t_jdataview *x);
/* Makes the component for the view, hands it to the view's box component and
 * tells it the settings (and a pending sort column). */
VEK_API void jdataview_patchervis(t_jdataview *x, object *patcherview, object *box);
/* Drops the component of that view (the first one for null). */
VEK_API void jdataview_patcherinvis(t_jdataview *x, object *patcherview);
VEK_API void jdataview_obscuring(t_jdataview *x, object *patcherview);
VEK_API void jdataview_repaintforview(t_jdataview *x, object *patcherview);
/* How many components the data view keeps. */
long jdataview_getnumcomponents(t_jdataview *x);
void jdataview_init_nonotify_begin(t_jdataview *x);
void jdataview_init_nonotify_end(t_jdataview *x);
void jdataview_notifycomponents(t_jdataview *x, symbol *msg, void *data);
VEK_API void jdataview_redrawcell(t_jdataview *x, symbol *colname, void *row);
VEK_API void jdataview_redrawrow(t_jdataview *x, void *row);
VEK_API void jdataview_redrawcolumn(t_jdataview *x, symbol *colname);

/* ---- settings ---- */
VEK_API void jdataview_setheight(t_jdataview *x, long height);
t_atom_long jdataview_getheight(t_jdataview *x);
double jdataview_getrowheight(t_jdataview *x);
VEK_API void jdataview_setcolumnheaderheight(t_jdataview *x, double height);
double jdataview_getcolumnheaderheight(t_jdataview *x);
VEK_API void jdataview_setrowcolor1(t_jdataview *x, const _jrgba *c);
VEK_API void jdataview_setrowcolor2(t_jdataview *x, const _jrgba *c);
VEK_API void jdataview_setselectcolor(t_jdataview *x, const _jrgba *c);
void jdataview_getselectcolor(t_jdataview *x, _jrgba *c);
VEK_API void jdataview_setusegradient(t_jdataview *x, long flag);
long jdataview_getusegradient(t_jdataview *x);
void jdataview_setcanselectmultiple(t_jdataview *x, long flag);
long jdataview_getcanselectmultiple(t_jdataview *x);
VEK_API void jdataview_setcancopy(t_jdataview *x, long flag);
VEK_API long jdataview_getcancopy(t_jdataview *x);
VEK_API void jdataview_setcanpaste(t_jdataview *x, long flag);
VEK_API long jdataview_getcanpaste(t_jdataview *x);
long jdataview_getinset(t_jdataview *x);
VEK_API void jdataview_setautosizeright(t_jdataview *x, long flag);
VEK_API void jdataview_setautosizebottom(t_jdataview *x, long flag);
VEK_API void jdataview_setautosizerightcolumn(t_jdataview *x, long flag);
long jdataview_getautosizerightcolumn(t_jdataview *x);
VEK_API void jdataview_setborderthickness(t_jdataview *x, long thickness);
long jdataview_getborderthickness(t_jdataview *x);
VEK_API void jdataview_setbordercolor(t_jdataview *x, const _jrgba *c);
/* 0 with c untouched until a border colour was set; else 1 and the colour. */
long jdataview_getbordercolor(t_jdataview *x, _jrgba *c);
VEK_API void jdataview_setkeyfocusable(t_jdataview *x, long flag);
long jdataview_getkeyfocusable(t_jdataview *x);
long jdataview_getenabledeletekey(t_jdataview *x);
VEK_API void jdataview_setcolumnheadercluemsg(t_jdataview *x, symbol *msg);
void jdataview_setshowcolumnheadercaptions(t_jdataview *x, long flag);
long jdataview_getshowcolumnheadercaptions(t_jdataview *x);
VEK_API void jdataview_setusecharheightfont(t_jdataview *x, long flag);
VEK_API void jdataview_setdrawgrid(t_jdataview *x, long flag);
long jdataview_getdrawgrid(t_jdataview *x);
void jdataview_setrowinset(t_jdataview *x, long inset);
void jdataview_getrowinset(t_jdataview *x, long *top, long *bottom);
VEK_API void jdataview_setdragenabled(t_jdataview *x, long flag);
long jdataview_getdragenabled(t_jdataview *x);
VEK_API void jdataview_setcustomselectcolor(t_jdataview *x, long flag);
long jdataview_getcustomselectcolor(t_jdataview *x);
void jdataview_setpaintcellseparator(t_jdataview *x, long flag);
long jdataview_getpaintcellseparator(t_jdataview *x);
void jdataview_setheadersolidcolor(t_jdataview *x, long flag);
long jdataview_getheadersolidcolor(t_jdataview *x);
void jdataview_setheadertextcolor(t_jdataview *x, const _jrgba *c);
void jdataview_getheadertextcolor(t_jdataview *x, _jrgba *c);
void jdataview_getheaderbgcolor(t_jdataview *x, _jrgba *c);
void jdataview_getheaderlinecolor(t_jdataview *x, _jrgba *c);
void jdataview_setdrawheadertopline(t_jdataview *x, long flag);
void jdataview_setdrawheaderbottomline(t_jdataview *x, long flag);
long jdataview_getdrawheadertopline(t_jdataview *x);
long jdataview_getdrawheaderbottomline(t_jdataview *x);
VEK_API void jdataview_setfontname(t_jdataview *x, symbol *name);
VEK_API symbol *jdataview_getfontname(t_jdataview *x);
VEK_API void jdataview_setfontsize(t_jdataview *x, double size);
VEK_API double jdataview_getfontsize(t_jdataview *x);
VEK_API void jdataview_setusesystemfont(t_jdataview *x, long flag);
long jdataview_getusesystemfont(t_jdataview *x);
void jdataview_setoverridefocus(t_jdataview *x, long flag);
/* Asks the box (or sizes itself) for the size a container offers; 0 when
 * the data view sizes neither way. */
long jdataview_containersize(t_jdataview *x, object *box, double *width, double *height, double proposedwidth,
                             double proposedheight);
VEK_API long jdataview_containersizechange(object *box, double *width, double *height, long autosizeright,
                                           long autosizebottom, double containerwidth, double containerheight);

/* ---- the client protocol ---- */
long jdataview_getcelltext(t_jdataview *x, symbol *colname, void *row, char *text, long size);
long jdataview_getcellvalue(t_jdataview *x, symbol *colname, void *row, long *count, atom *av);
long jdataview_getcelltextlength(t_jdataview *x, symbol *colname, void *row, long *length);
long jdataview_getcelltooltip(t_jdataview *x, symbol *colname, void *row, _rect *r, char *text, long size);
void *jdataview_getrowobject(t_jdataview *x, void *row);
void jdataview_getcellcolor(t_jdataview *x, symbol *colname, void *row, long odd, _jrgba *c);
void jdataview_getrowcolor(t_jdataview *x, void *row, long odd, _jrgba *c);
long jdataview_colorbycell(t_jdataview *x);
double jdataview_getcellindent(t_jdataview *x, symbol *colname, void *row);
long jdataview_getcelleditable(t_jdataview *x, symbol *colname, void *row);
void jdataview_getcelltextcolor(t_jdataview *x, symbol *colname, void *row, _jrgba *c);
void jdataview_getcelltextstyle(t_jdataview *x, symbol *colname, void *row, long *style, long *justification);
void *jdataview_setcellvalue(t_jdataview *x, symbol *colname, void *row, long count, atom *av);
void jdataview_begincellchange(t_jdataview *x, symbol *colname, void *row);
void *jdataview_endcellchange(t_jdataview *x, symbol *colname, void *row);
void *jdataview_cellclick(t_jdataview *x, symbol *colname, void *row, double cx, double cy);
void jdataview_selected(t_jdataview *x, symbol *colname, void *row);
void jdataview_unselected(t_jdataview *x);
void jdataview_selectedrow(t_jdataview *x, void *row);
void jdataview_doubleclick(t_jdataview *x, symbol *colname, void *row);
void jdataview_contextualclick(t_jdataview *x, symbol *colname, void *row);
void jdataview_focusgained(t_jdataview *x, object *patcherview);
void jdataview_focuslost(t_jdataview *x, object *patcherview);
object *jdataview_getdragreceiver(t_jdataview *x);
long jdataview_getpaintoverchildren(t_jdataview *x);
void jdataview_paintoverchildren(t_jdataview *x, object *patcherview);
void jdataview_entermodalstate(t_jdataview *x, long flag);
/* Queries passed through for the cell editors, which give their results meaning. */
long jdataview_getcelldefaultvalue(t_jdataview *x, symbol *colname, void *row, long *count, atom *av);
long jdataview_getcellunitsyms(t_jdataview *x, symbol *colname, void *row, void *a, void *b);
long jdataview_getcellmenu(t_jdataview *x, symbol *colname, void *row, void *a, void *b, void *c, void *d);
void jdataview_getcellicon(t_jdataview *x, symbol *colname, void *row, void *icon);
long jdataview_getcellfiletypes(t_jdataview *x, symbol *colname, void *row, void *a, void *b, void *c);
long jdataview_getcelldescription(t_jdataview *x, symbol *colname, void *row, void *text);
void *jdataview_getcellfilterval(t_jdataview *x, symbol *colname, void *row);
/* The kind of the cell's editor component and its options; 0 without a column name, row or client. */
long jdataview_getcellcomponent(t_jdataview *x, symbol *colname, void *row, void *options, symbol **sym);
/* The client draws the cell into the view's current drawing context. */
void jdataview_clientpaintcell(t_jdataview *x, symbol *msg, object *patcherview, symbol *colname, void *row,
                               double width, double height, long selected, long listrow);
void jdataview_setfontmenurow(t_jdataview *x, void *row);
/* Points the font panel at the client's font targets ("getfonttarget": out
 * count, out targets, out view), showing it when show is set. */
void jdataview_updatefontpanelforclient(t_jdataview *x, long show);
/* Clues: the column's cell-clue message fills the clue window when both
 * texts come back; the exit clears it. */
void jdataview_cellenter(t_jdataview *x, symbol *colname, void *row, double cx, double cy);
void jdataview_cellexit(t_jdataview *x, symbol *colname, void *row, double cx, double cy);
void jdataview_getcellclue(t_jdataview *x, symbol *colname, void *row, char **text);
void jdataview_getcolumnheaderclue(t_jdataview *x, t_jcolumn *c, const char **headline, const char **text);

/* ---- columns ---- */
VEK_API t_jcolumn *jdataview_addcolumn(t_jdataview *x, symbol *name, symbol *before);
VEK_API t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *x, symbol *name, symbol *before);
VEK_API void jdataview_deletecolumn(t_jdataview *x, t_jcolumn *c);
VEK_API void jdataview_colname_delete(t_jdataview *x, symbol *name);
void jdataview_movecolumn(t_jdataview *x, t_jcolumn *c, long index);
VEK_API t_jcolumn *jdataview_getnamedcolumn(t_jdataview *x, symbol *name);
t_jcolumn *jdataview_id2column(t_jdataview *x, long id);
VEK_API symbol *jdataview_id2colname(t_jdataview *x, long id);
VEK_API long jdataview_colname2id(t_jdataview *x, symbol *name);
VEK_API long jdataview_getnumcolumns(t_jdataview *x);
VEK_API t_jcolumn *jdataview_getnthcolumn(t_jdataview *x, long index);
long jdataview_column2visibleindex(t_jdataview *x, t_jcolumn *c);
VEK_API void jdataview_colname_setvisible(t_jdataview *x, symbol *name, long flag);
VEK_API long jdataview_colname_getvisible(t_jdataview *x, symbol *name);
/* A new dictionary of the first component's column widths (0 for hidden), owned by the caller. */
VEK_API void jdataview_savecolumnwidths(t_jdataview *x, _dictionary **d);
VEK_API void jdataview_restorecolumnwidths(t_jdataview *x, _dictionary *d);

VEK_API t_jcolumn *jcolumn_new(void);
VEK_API symbol *jcolumn_getname(t_jcolumn *c);
VEK_API long jcolumn_getid(t_jcolumn *c);
VEK_API void jcolumn_setlabel(t_jcolumn *c, symbol *label);
symbol *jcolumn_getlabel(t_jcolumn *c);
VEK_API void jcolumn_setwidth(t_jcolumn *c, long width);
long jcolumn_getwidth(t_jcolumn *c);
VEK_API void jcolumn_setminwidth(t_jcolumn *c, long width);
long jcolumn_getminwidth(t_jcolumn *c);
VEK_API void jcolumn_setmaxwidth(t_jcolumn *c, long width);
long jcolumn_getmaxwidth(t_jcolumn *c);
void jcolumn_setautosize(t_jcolumn *c, long flag);
long jcolumn_getautosize(t_jcolumn *c);
VEK_API long jcolumn_setvisible(t_jcolumn *c, long flag);
VEK_API long jcolumn_getvisible(t_jcolumn *c);
VEK_API long jcolumn_setsortable(t_jcolumn *c, long flag);
long jcolumn_getsortable(t_jcolumn *c);
VEK_API long jcolumn_setdraggable(t_jcolumn *c, long flag);
long jcolumn_getdraggable(t_jcolumn *c);
VEK_API long jcolumn_sethideable(t_jcolumn *c, long flag);
long jcolumn_gethideable(t_jcolumn *c);
VEK_API void jcolumn_setinitiallysorted(t_jcolumn *c, long sorted);
long jcolumn_getinitiallysorted(t_jcolumn *c);
long jcolumn_getsortdirection(t_jcolumn *c);
VEK_API void jcolumn_setnumeric(t_jcolumn *c, long flag);
long jcolumn_getnumeric(t_jcolumn *c);
VEK_API void jcolumn_setcustomsort(t_jcolumn *c, symbol *msg);
VEK_API void jcolumn_setoverridesort(t_jcolumn *c, long flag);
VEK_API void jcolumn_setcustompaint(t_jcolumn *c, symbol *msg);
symbol *jcolumn_getcustompaint(t_jcolumn *c);
VEK_API void jcolumn_setvaluemsg(t_jcolumn *c, symbol *value, symbol *begin, symbol *end);
VEK_API long jcolumn_setcheckbox(t_jcolumn *c, symbol *msg);
long jcolumn_getcomponent(t_jcolumn *c);
VEK_API void jcolumn_setrowcomponentmsg(t_jcolumn *c, symbol *msg);
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *c);
VEK_API void jcolumn_setindentspacing(t_jcolumn *c, double spacing);
VEK_API void jcolumn_setcellcluemsg(t_jcolumn *c, symbol *msg);
VEK_API void jcolumn_setcelltextcolormsg(t_jcolumn *c, symbol *msg);
VEK_API void jcolumn_setcelltextstylemsg(t_jcolumn *c, symbol *msg);
void jcolumn_setcellclickmsg(t_jcolumn *c, symbol *msg);
symbol *jcolumn_getcellclickmsg(t_jcolumn *c);
void jcolumn_setshowinfobutton(t_jcolumn *c, long flag);
long jcolumn_getshowinfobutton(t_jcolumn *c);
VEK_API void jcolumn_setreference(t_jcolumn *c, void *reference);
VEK_API void *jcolumn_getreference(t_jcolumn *c);
symbol *jcolumn_getinsertbefore(t_jcolumn *c);
VEK_API void jcolumn_update(t_jcolumn *c, symbol *msg);

/* ---- sections and rows ---- */
VEK_API t_jdv_section *jdataview_newsection(t_jdataview *x, const char *name, void *data, t_jsurface *icon, char open,
                                            char headervisible);
VEK_API long jdataview_numsections(t_jdataview *x);
VEK_API t_jdv_section *jdataview_getnthsection(t_jdataview *x, long index);
VEK_API long jdataview_section_isopen(t_jdataview *x, t_jdv_section *s);
VEK_API void jdataview_section_setopen(t_jdataview *x, t_jdv_section *s, long open);
VEK_API void jdataview_getsectionopenness(t_jdataview *x, char **state);
VEK_API void jdataview_setsectionopenness(t_jdataview *x, char *state);
VEK_API long jdataview_section_headervisible(t_jdataview *x, t_jdv_section *s);
VEK_API void jdataview_section_setheadervisible(t_jdataview *x, t_jdv_section *s, long visible);
VEK_API symbol *jdataview_section_getname(t_jdataview *x, t_jdv_section *s);
VEK_API t_jsurface *jdataview_section_geticon(t_jdataview *x, t_jdv_section *s);
VEK_API long jdataview_section_getnumrows(t_jdataview *x, t_jdv_section *s);
/* The first component's rows of the section, null-terminated, owned by the caller; null without a component. */
VEK_API void **jdataview_section_getallrows(t_jdataview *x, t_jdv_section *s, long *count);

VEK_API void jdataview_addrowtosection(t_jdataview *x, t_jdv_section *s, void *row);
VEK_API void jdataview_addrow(t_jdataview *x, void *row);
VEK_API void jdataview_addrowstosection(t_jdataview *x, t_jdv_section *s, long count, void **rows);
VEK_API void jdataview_addrows(t_jdataview *x, long count, void **rows);
void jdataview_insertrow(t_jdataview *x, long index, void *row);
VEK_API void jdataview_deleterowfromsection(t_jdataview *x, t_jdv_section *s, void *row);
VEK_API void jdataview_deleterow(t_jdataview *x, void *row);
VEK_API void jdataview_deleterowsfromsection(t_jdataview *x, t_jdv_section *s, long count, void **rows);
VEK_API void jdataview_deleterows(t_jdataview *x, long count, void **rows);
VEK_API long jdataview_deleteselectedrows(t_jdataview *x);
VEK_API void jdataview_deleteselectedrowsforview(t_jdataview *x, object *patcherview);
VEK_API void jdataview_clear(t_jdataview *x);
VEK_API long jdataview_getnumrows(t_jdataview *x);
/* Every section's rows as the first component shows them, null-terminated, owned by the caller; null without a component. */
void **jdataview_getallrows(t_jdataview *x);
/* The row's index in its section; a row found nowhere gives the first section and 0. */
VEK_API long jdataview_row2id(t_jdataview *x, void *row, t_jdv_section **section);
void *jdataview_id2row(t_jdataview *x, t_jdv_section *s, long index);
VEK_API void jdataview_gettextinrows(t_jdataview *x, void **rows, const char *separator, char **text);
VEK_API void jdataview_applytorows(t_jdataview *x, symbol *msg, symbol *mode, void **rows);
VEK_API void jdataview_applytoselectedrows(t_jdataview *x, symbol *msg, symbol *mode);

/* ---- sorting ---- */
VEK_API void jdataview_sortcolumn(t_jdataview *x, symbol *colname, long forwards);
VEK_API void jdataview_resort(t_jdataview *x);
VEK_API long jdataview_getsortcolumn(t_jdataview *x);
VEK_API void jdataview_sort(t_jdataview *x, symbol *colname, long forwards);

/* ---- selection, editing, scrolling and type-ahead ---- */
/* The first component's selected rows, null-terminated, owned by the caller; null without a component or a selection. */
void **jdataview_getselectedrows(t_jdataview *x);
VEK_API void **jdataview_getselectedrowsforview(t_jdataview *x, object *patcherview);
VEK_API long jdataview_selectedrowcount(t_jdataview *x);
VEK_API long jdataview_selectedrowcountforview(t_jdataview *x, object *patcherview);
long jdataview_has_selection(t_jdataview *x);
void jdataview_selectnone(t_jdataview *x);
/* Selects and shows the row (the first list row for null); a row of a closed section selects nothing. */
void jdataview_selectrow(t_jdataview *x, void *row, long deselectothers);
VEK_API void jdataview_selectcell(t_jdataview *x, symbol *colname, void *row);
VEK_API void jdataview_selectcellinview(t_jdataview *x, object *patcherview, symbol *colname, void *row);
VEK_API void jdataview_showrow(t_jdataview *x, void *row);
/* Opens the cell's editor 300 ms later, on the main thread. */
VEK_API void jdataview_editcell(t_jdataview *x, symbol *colname, void *row);
VEK_API long jdataview_iscelltextselected(t_jdataview *x, long forpaste);
VEK_API void jdataview_cellcut(t_jdataview *x);
VEK_API void jdataview_cellcopy(t_jdataview *x);
VEK_API void jdataview_cellpaste(t_jdataview *x);
VEK_API void jdataview_enablerow(t_jdataview *x, void *row, long flag);
VEK_API void jdataview_enablecell(t_jdataview *x, symbol *colname, void *row, long flag);
void jdataview_setreturnkeycolumn(t_jdataview *x, t_jcolumn *c);
t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *x);
VEK_API void jdataview_forcecellvisible(t_jdataview *x, symbol *colname, void *row);
VEK_API void jdataview_scrolltosection(t_jdataview *x, t_jdv_section *s);
VEK_API void jdataview_scrolltotop(t_jdataview *x);
/* The first component's bar: total range, visible start and size; -1 (outputs untouched) without one. */
VEK_API long jdataview_gethorizscrollvalues(t_jdataview *x, double *min, double *max, double *start, double *size);
VEK_API long jdataview_getvertscrollvalues(t_jdataview *x, double *min, double *max, double *start, double *size);
VEK_API void jdataview_sethorizscrollvalues(t_jdataview *x, double start, double size);
VEK_API void jdataview_setvertscrollvalues(t_jdataview *x, double start, double size);
VEK_API long jdataview_setscrollvisible(t_jdataview *x, long vertical, long horizontal);
VEK_API void jdataview_setsearchcolumn(t_jdataview *x, t_jcolumn *c);
t_jcolumn *jdataview_getsearchcolumn(t_jdataview *x);
/* Selects the first row whose search-column text starts with the text; "" ends the typing burst. */
long jdataview_keynavigate(t_jdataview *x, const char *text);

VEK_END_C

#endif
