/* The data view's and the column's records, shared by the files of the
 * data view (object, client protocol, columns, rows and sorting) and its
 * component. Nothing outside ui/dataview reads them. */
#pragma once

#include "ui/dataview/indexmap.h"
#include "ui/dataview/jdataview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

class DataViewComponent;
class DataTableComponent;

/* One row of the type-ahead cache: the start of its search-column text in
 * upper case, and the row. */
struct jdv_navcache_entry {
    char text[32];
    void *row;
};

struct _jdv_section {
    symbol *name;
    char open;
    char headervisible;
    t_indexmap *rows;
    void *data;
    t_jsurface *icon;
};

struct _jcolumn {
    object ob;
    symbol *name;
    t_jdataview *dataview;
    long id;
    long width, maxwidth, minwidth;
    char autosize;
    symbol *label;
    symbol *customsort;
    char overridesort;
    symbol *custompaint;
    symbol *valuemsg, *beginchangemsg, *endchangemsg;
    symbol *rowcomponentmsg;
    char sortable;
    long initiallysorted;
    long sortdirection;
    long component;
    char hideable, hidden;
    char numeric, draggable;
    char showinfobutton;
    void *reference;
    double indentspacing;
    symbol *insertbefore;
    symbol *cellcluemsg, *celltextcolormsg, *celltextstylemsg;
    symbol *cellclickmsg;
};

/* The components, held weakly: a box component deletes its own when its
 * view goes, whichever comes first. */
using dataview_components = std::vector<juce::Component::SafePointer<DataViewComponent>>;

struct _jdataview {
    object ob;
    dataview_components *components;
    object *client;
    std::unordered_map<symbol *, t_jcolumn *> *bynames;
    std::unordered_map<long, t_jcolumn *> *byids;
    std::vector<t_jcolumn *> *columns; /* model order; owns the columns */
    long numcolumns;
    double rowheight;
    _jrgba rowcolor1, rowcolor2, selectcolor;
    _jrgba bordercolor;
    char bordercolorset;
    char canselectmultiple, cancopy, canpaste;
    long inset;
    char autosizeright, autosizebottom, dragenabled;
    symbol *fontname;
    double fontsize;
    symbol *columnheadercluemsg;
    char autosizerightcolumn, customselectcolor;
    qelem *redraw;
    double columnheaderheight;
    char drawgrid;
    long rowinsettop, rowinsetbottom;
    long borderthickness;
    char keyfocusable, enabledeletekey, usegradient, cellchanging;
    char hscroll, vscroll, scrollset;
    char overridefocus, usesystemfont;
    char usecharheightfont;
    std::vector<t_jdv_section *> *sections;
    char paintcellseparator;
    t_jcolumn *pendingsort;
    char headersolidcolor;
    _jrgba headerbgcolor, headertextcolor;
    void *context;
    char drawheadertopline, drawheaderbottomline;
    _jrgba headerlinecolor;
    char showcolumnheadercaptions;
    char quiet;
    t_jcolumn *searchcolumn, *returnkeycolumn; /* borrowed */
    std::vector<jdv_navcache_entry> *navcache; /* null between typing bursts */
    /* the maker of its client's cells, or null (DataViewComponent::setViewCellMaker) */
    DataTableComponent *(*cellmaker)(DataViewComponent *owner, long kind, long flags, symbol *sym);
};

/* The first live component, or null. */
DataViewComponent *jdataview_firstcomponent(t_jdataview *x);
/* The component of that view (the first live one for null), or null. */
DataViewComponent *jdataview_componentforview(t_jdataview *x, object *patcherview);
/* Sends a notification to every component unless the data view is quiet. */
void jdataview_notify(t_jdataview *x, symbol *msg, void *data);
/* The column class's free function: the sort in progress forgets the column. */
void jcolumn_forget_sort(t_jcolumn *c);
void jcolumn_initclass(void);
/* Sections: a new one, and freeing one with its rows. */
t_jdv_section *jdv_section_new(symbol *name, void *data, t_jsurface *icon, char open, char headervisible);
void jdv_section_free(t_jdv_section *s);
/* The data view forgets a column it borrows (search, Return key). */
void jdataview_forgetcolumn(t_jdataview *x, t_jcolumn *c);
/* Drops the type-ahead cache. */
void jdataview_freenavcache(t_jdataview *x);
/* The row's section and index, false when no section holds it. */
bool jdataview_findrow(t_jdataview *x, void *row, t_jdv_section **s, long *index);
/* The theme's default text colour of cells. */
void jdataview_defaulttextcolor(_jrgba *c);
