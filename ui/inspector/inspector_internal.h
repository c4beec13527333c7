/* The inspector's records, shared by its files. */
#pragma once

#include "ui/inspector/inspector.h"
#include "ui/inspector/editstep.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_files.h"
#include "ui/dataview/jdataview.h"

#include <map>
#include <string>
#include <vector>

struct _attreditor {
    object ob;
    void *attribute;          /* the first object's attribute record */
    t_jinspector *inspector;
    _objectlist *objects;     /* borrowed: the inspectees or the wrapped objects */
    symbol *name;
    symbol *dragrole;
    atom *revert;             /* owned */
    long revertcount;
    symbol *fileeditortype;
    char hasprotodefault, inview, objectattribute, boxattribute, basic;
};

/* A category of rows: its section in the current view and whether some row passes the view. */
struct inspector_category {
    t_jdv_section *section = nullptr;
    char marked = 0;
    int item = 0;
};

/* What the record holds beyond plain fields. */
struct inspector_state {
    std::map<symbol *, t_attreditor *> rows;
    std::map<std::string, inspector_category> categories;
    inspector::EditStep step;   /* of the value edits */
};

struct _jinspector {
    _jbox box;
    double brgba[4], frgba[4];
    _jrgba selectedrow;
    t_jdataview *dv;
    _objectlist *inspectees;
    _objectlist *wrapped;
    inspector_state *state;
    double name_width, name_minwidth, name_maxwidth, attrname_width, attrname_minwidth, attrname_maxwidth,
        value_width, value_minwidth, value_maxwidth, rowheight;
    char autosize, boxtarget, attrvisible, cluelookupattr, showsaveable;
    long untitled;
    symbol *clueclass;
    char objtype, modal;
    long top_inset, bottom_inset;
    char savelasttab;
    object *controller;
    object *owner;            /* the single inspector that owns it */
    symbol *viewname;
    symbol *filtertext;
    double lastpopup;
    _dictionary *disclosure;
    symbol *fontname;
    double fontsize;
};

namespace inspector {

/* Rows */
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

/* The inspector box */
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
/* The column-header preference. */
long pref_showheader();
void set_pref_showheader(long on);

/* The view state kept under "inspectorstate", and the open sections of
 * each view merged into the inspector's disclosure dictionary. */
_dictionary *jinspector_getcachestate(t_jinspector *x);
void jinspector_restorecachestate(t_jinspector *x, _dictionary *d);
void jinspector_updatedisclosurestates(t_jinspector *x);
void jinspector_restoredisclosurestates(t_jinspector *x);
void jinspector_mergedisclosurestates(t_jinspector *x, _dictionary *gathered);

/* The tab and line boxes */
void tabline_classes();

/* Recents and their preferences client */
void recents_init();
bool recent_has(object *first, symbol *name, bool boxattribute);

/* Cell components */
void cells_install(t_jdataview *dv);

} // namespace inspector
