/* The inspector's records, shared by its files. */
#pragma once

#include "ui/inspector/inspector.h"
#include "ui/inspector/editstep.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"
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
