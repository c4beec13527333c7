/* The object search results controller (see the header). */
#include "browser/owners/objectsearch.h"
#include "kernel/hashtab.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"

#include <cstdio>

namespace {

// Set as the last step of registration; a null value means the class is not registered yet.
vekclass *s_class;
_hashtab *s_instances; /* host to controller */
char s_row[256];       /* the last row text, shared by all instances */

// Uses the printed address as the key, so the same host gives the same symbol when the entry is
// removed.
symbol *hostkey(object *host)
{
    char key[64];
    std::snprintf(key, sizeof key, "%p", (void *)host);
    return gensym(key);
}

void *objectsearch_new()
{
    auto *x = (t_objectsearch *)object_alloc(s_class);
    // The text must never be null, because objectsearch_getitem reads its name without a check.
    if (x)
        x->text = gensym("");
    return x;
}

// Removes the host's entry from the table, so no later lookup finds a freed controller. The
// patcher is detached before it is freed, so its "free" notification does not reach a controller
// that is itself going away.
void objectsearch_free(t_objectsearch *x)
{
    if (x->host)
        hashtab_chuckkey(s_instances, hostkey(x->host));
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        object_free(x->patcher);
    }
}

void objectsearch_count(t_objectsearch *, t_atom_long *n) { *n = 3; }

void objectsearch_rowheight(t_objectsearch *, t_atom_long *n) { *n = 22; }

// With the text "osc", row 1 gives "dewey_osc" and a row outside 0 to 2 gives "quack_osc"; longer
// text is cut at 255 bytes. The caller must use or copy the text before the next call, which
// overwrites it whichever controller it goes to.
void objectsearch_getitem(t_objectsearch *x, long row, long, const char **text, const char **filename,
                          const char **info, char *)
{
    static const char *const kWords[] = {"huey", "dewey", "louie"};
    std::snprintf(s_row, sizeof s_row, "%s_%s", row >= 0 && row < 3 ? kWords[row] : "quack", x->text->name);
    *text = s_row;
    if (filename)
        *filename = "";
    if (info)
        *info = "";
}

_jrgba colour(const char *name)
{
    // Both start fully transparent, so a lookup that writes nothing gives no colour. The second
    // colour is only there because the call wants it, and is dropped.
    _jrgba on = {0, 0, 0, 0}, off = {0, 0, 0, 0};
    jcolor_getcolor(gensym(name), &on, &off);
    return on;
}

// Rows count from 0, so the first is light and the second dark. An unselected row gets a
// transparent selection colour.
void objectsearch_itemcolors(t_objectsearch *, long row, long selected, _jrgba *bg, _jrgba *sel, _jrgba *text)
{
    *bg = colour(row % 2 ? "objectsearch_results_darkrowbg" : "objectsearch_results_lightrowbg");
    *sel = selected ? colour("patcher_box_selection") : _jrgba{0, 0, 0, 0};
    *text = colour("objectsearch_results_textcolor");
}

void objectsearch_nothing(t_objectsearch *, long) {}

void objectsearch_getdrag(t_objectsearch *, long, object **o) { *o = nullptr; }

void objectsearch_previewcomponent(t_objectsearch *, long, void **c) { *c = nullptr; }

void objectsearch_rowfilename(t_objectsearch *, long, const char **name) { *name = ""; }

void objectsearch_notify(t_objectsearch *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Forgetting the patcher here keeps objectsearch_free from freeing it a second time.
    if (msg == gensym("free") && sender && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->view = nullptr;
    } else if (msg == gensym("searchtext")) {
        // Accepted from any sender. Missing data counts as empty text.
        x->text = data ? (symbol *)data : gensym("");
        if (x->resultsview)
            object_method(x->resultsview, gensym("refresh"));
    }
}

} // namespace

VEK_BEGIN_C

void objectsearch_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("objectsearch", (method)objectsearch_new, (method)objectsearch_free,
                            sizeof(t_objectsearch), nullptr, 0L);
    const std::pair<method, const char *> methods[] = {
        {(method)objectsearch_count, "results_count"},
        {(method)objectsearch_rowheight, "results_getrowheight"},
        {(method)objectsearch_getitem, "results_getitem"},
        {(method)objectsearch_itemcolors, "results_itemcolors"},
        {(method)objectsearch_nothing, "results_itemselected"},
        {(method)objectsearch_nothing, "results_itemdblclick"},
        {(method)objectsearch_getdrag, "results_getdrag"},
        {(method)objectsearch_previewcomponent, "results_previewcomponent"},
        {(method)objectsearch_rowfilename, "results_rowfilename"},
        {(method)objectsearch_notify, "notify"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_register(gensym("nobox"), c);
    s_instances = hashtab_new(0);
    s_class = c;
}

VEK_END_C
