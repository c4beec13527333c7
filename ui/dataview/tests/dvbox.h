// The data view tests' box "dvtestbox": a box whose data view has the box
// as client and shows in every view of its patcher. Its rows are the
// tests' own (a text per column, and a value); it records the
// notifications relayed from its data view, the "sortdata" it gets and the
// focus it loses.
#pragma once

#include "patcher/jbox.h"
#include "ui/dataview/jdataview.h"

#include <map>
#include <string>
#include <vector>

namespace dvtest {

struct Row {
    std::map<std::string, std::string> cells; // column name to text; "" for any column
    double value = 0;
    long kind = 0; // the cell component kind its "rowcomponent" answers
    object *rowobject = nullptr; // what "getrowobject" answers
};

struct DvBox {
    _jbox box;
    t_jdataview *dataview;
    std::vector<std::string> *heard;   // relayed notifications, by name
    std::vector<std::string> *calls;   // "sortdata col", "sortdata end", "focuslost", "selected text",
                                       // "cellclick text" ("cellclick -" without a row), "setvalue text"
    object *lastview;                  // the view "focuslost" named
    Row *dropOnSelect;                 // deleted from the data view when "selected" names it
};

// Makes the class (once).
void dvbox_register();
// A client made without a box (a "nobox" object of the same methods), for
// tests that need no patcher; free it with object_free.
DvBox *dvclient_new();
// The notifications heard since the last call, then forgets them.
std::vector<std::string> take_heard(DvBox *b);
// A comparison for custom sorts: by value, ascending.
long compare_by_value(void *a, void *b);

} // namespace dvtest
