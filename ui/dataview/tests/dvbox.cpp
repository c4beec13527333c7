// The data view tests' box and client.
#include "ui/dataview/tests/dvbox.h"

#include "kernel/data/dictionary.h"

#include <cstring>

namespace dvtest {
namespace {

// Null until dvbox_register runs. Both classes use the DvBox struct and share add_methods, so a
// callback works the same with or without a patcher.
vekclass *s_box = nullptr, *s_client = nullptr;

// The column's own text wins, then the "" entry that serves any column. With neither, the buffer
// is left as it came.
void getcelltext(DvBox *, symbol *colname, Row *row, char *text, long size)
{
    auto it = row->cells.find(colname->name);
    if (it == row->cells.end())
        it = row->cells.find("");
    if (it != row->cells.end() && size > 0) {
        // strncpy adds no terminator when the text fills the space, hence the explicit one: with
        // size 4, "ALPHA" becomes "ALP" and a 0 in text[3].
        strncpy(text, it->second.c_str(), (size_t)size - 1);
        text[size - 1] = 0;
    }
}

void getcellvalue(DvBox *, symbol *, Row *row, long *count, atom *av)
{
    *count = 1;
    atom_setfloat(av, row->value);
}

void sortdata(DvBox *x, symbol *colname, void *record)
{
    // A null record is logged as the end of the sort, and colname is not read then.
    x->calls->push_back(record ? std::string("sortdata ") + colname->name : "sortdata end");
}

void focuslost(DvBox *x, object *view)
{
    x->calls->push_back("focuslost");
    x->lastview = view;
}

/* Cells whose text is "noclue" answer no headline. */
void cellclue(DvBox *, symbol *, Row *row, const char **headline, const char **text, char *, char *usertext)
{
    // The headline stays untouched for "noclue". The text handed out points into the row's own
    // string, so it holds just as long as that cell is unchanged and the row lives.
    if (row->cells[""] != "noclue")
        *headline = "Clue";
    *text = row->cells[""].c_str();
    *usertext = 1;
}

std::string text_of(Row *row) { return row ? row->cells[""] : "-"; }

void selected(DvBox *x, symbol *, Row *row)
{
    // Logged before the deletion below. Deleting from inside the callback lets a test check that
    // the caller copes with a row that vanishes under it; the Row itself still belongs to the
    // test.
    x->calls->push_back("selected " + text_of(row));
    if (row == x->dropOnSelect)
        jdataview_deleterow(x->dataview, row);
}

void *cellclick(DvBox *x, symbol *, Row *row, double, double)
{
    x->calls->push_back("cellclick " + text_of(row));
    return nullptr;
}

void rowcomponent(DvBox *, symbol *, Row *row, long *kind, void *, symbol **) { *kind = row->kind; }

void *getrowobject(DvBox *, Row *row) { return row ? row->rowobject : nullptr; }

void setcellvalue(DvBox *x, symbol *, Row *row, long argc, atom *argv)
{
    // Anything but a leading float leaves the value as it was, yet the call is still logged.
    if (argc > 0 && atom_gettype(argv) == ATOM_FLOAT)
        row->value = atom_getfloat(argv);
    x->calls->push_back("setvalue " + text_of(row));
}

void notify(DvBox *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender == x->dataview)
        x->heard->push_back(msg->name);
}

void newpatcherview(DvBox *x, object *view) { jdataview_patchervis(x->dataview, view, (object *)x); }
void freepatcherview(DvBox *x, object *view) { jdataview_patcherinvis(x->dataview, view); }

void setup(DvBox *x)
{
    // The two lists come first because the callbacks write to them: once the object is attached
    // below, notify may push to heard.
    x->heard = new std::vector<std::string>;
    x->calls = new std::vector<std::string>;
    x->dropOnSelect = nullptr;
    x->dataview = jdataview_new();
    jdataview_setclient(x->dataview, (object *)x);
    object_attach_byptr_register(x, x->dataview, VEK_SYM("nobox"));
}

void teardown(DvBox *x)
{
    // Detached before the data view is freed, so its end is not relayed here. The lists go last,
    // since callbacks made while it is freed may still write to them.
    object_detach_byptr(x, x->dataview);
    object_free(x->dataview);
    delete x->heard;
    delete x->calls;
}

void *box_new(symbol *, long argc, atom *argv)
{
    auto *x = (DvBox *)object_alloc(s_box);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Comes before jbox_ready, so the data view exists by the time the box is declared ready.
    setup(x);
    jbox_ready(&x->box);
    return x;
}

void box_free(DvBox *x)
{
    // Goes before teardown, so anything it calls back on the box still finds the data view and the
    // lists.
    jbox_free(&x->box);
    teardown(x);
}

// No jbox_new runs here, so the box member is not set up. That is why this class is registered
// with teardown as its free method instead of box_free.
void *client_new()
{
    auto *x = (DvBox *)object_alloc(s_client);
    setup(x);
    return x;
}

void add_methods(vekclass *c)
{
    const std::pair<method, const char *> cant[] = {
        {(method)getcelltext, "getcelltext"}, {(method)getcellvalue, "getcellvalue"},
        {(method)sortdata, "sortdata"},       {(method)focuslost, "focuslost"},
        {(method)notify, "notify"},           {(method)method_false, "getcelltextlength"},
        {(method)compare_by_value, "byvalue"}, {(method)cellclue, "cellclue"},
        {(method)selected, "selected"},       {(method)cellclick, "clicked"},
        {(method)rowcomponent, "rowcomponent"}, {(method)setcellvalue, "setcellvalue"},
        {(method)getrowobject, "getrowobject"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
}

} // namespace

void dvbox_register()
{
    // Fixtures and dvclient_new call this freely; the first call does the work and later ones
    // return here.
    if (s_box)
        return;
    jdataview_initclass();
    s_box = class_new("dvtestbox", (method)box_new, (method)box_free, sizeof(DvBox), nullptr, ATOM_GIMME, 0L);
    jbox_initclass(s_box, 0);
    add_methods(s_box);
    class_addmethod(s_box, (method)newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(s_box, (method)freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), s_box);
    s_client = class_new("dvtestclient", (method)client_new, (method)teardown, sizeof(DvBox), nullptr, ATOM_CANT, 0L);
    add_methods(s_client);
    class_register(VEK_SYM("nobox"), s_client);
}

DvBox *dvclient_new()
{
    dvbox_register();
    return (DvBox *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("dvtestclient"), 0, nullptr);
}

std::vector<std::string> take_heard(DvBox *b)
{
    std::vector<std::string> out;
    // Swapping with an empty list hands over the names and clears the box's list in one step, so a
    // second call straight after returns nothing.
    out.swap(*b->heard);
    return out;
}

// Equal values answer 1 in both directions: 2 and 2 give 1, 3 and 2 give 0.
long compare_by_value(void *a, void *b) { return ((Row *)a)->value <= ((Row *)b)->value; }

} // namespace dvtest
