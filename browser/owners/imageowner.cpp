/* The image owner: image files of the file database, tabs of the
 * collections holding them, and the built-in content option. */
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "environment/preferences.h"
#include "graphics/jgraphics.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictionary_private.h" /* dictionary_reserve */
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace unibrowser {
namespace {

vekclass *s_class;
// The choice a new owner starts with, and also the storage behind the preference option.
// image_notify writes the box's value here, so the next owner made follows the last choice.
char s_factorycontent = 1;

constexpr const char *kResultsPref = "image_categoryowner_resultsclass";

// The one %s takes the factory clause or nothing, as the base stage demands.
const char *kBaseQuery = "SELECT DISTINCT _filename FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') "
                         "AND _kind IN ('imagefile', 'vectorimagefile') AND _kind NOT IN ('folder', 'application') %s)";
// The first %s takes the search clause and the second the factory clause, so the arguments in
// image_query must keep that order. The path comes second because image_filter reads it as row[1].
const char *kQuery = "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') "
                     "AND _kind NOT IN ('folder', 'application')) AND (_kind IN ('imagefile', 'vectorimagefile')) "
                     "%s %s ORDER BY _filename";

// List 0 comes from the query with the factory clause and list 1 from the query without it. The
// tabs and their criteria both go through here, so a tab number means the same collection in both
// as long as the factory flag has not changed between the calls.
std::vector<symbol *> &shown(t_categoryowner *x) { return *x->lists[x->factory ? 1 : 0]; }

object *image_new(symbol *, symbol *)
{
    auto *x = (t_categoryowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->rowheight = 20;
    x->detailsheight = 60;
    x->label = gensym_tr("Images");
    x->description = gensym_tr("image files");
    x->omnistring = gensym("kind:image factory:true");
    x->prefix = gensym("");
    x->kind = gensym("imagefile");
    x->results_classname = categoryowner_resultsclass(kResultsPref);
    // Both lists must exist before the base queries run, since image_baseresult adds to them
    // without a check.
    x->lists[0] = new std::vector<symbol *>;
    x->lists[1] = new std::vector<symbol *>;
    x->sql = new categoryowner_sql;
    x->text = new std::string;
    x->factory = s_factorycontent;
    // Attaching makes the manager's changes arrive in image_notify.
    if (object *manager = collection_getmanager())
        object_attach_byptr(x, manager);
    return (object *)x;
}

// There are two base stages: stage 0 asks with the factory clause, stage 1 without it. For another
// stage, or once the lists are done, the null left in *out says there is no query.
void image_basequery(t_categoryowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    if (x->done || stage < 0 || stage > 1)
        return;
    x->sql->text = categoryowner_format(kBaseQuery, stage == 0 ? categoryowner_factoryclause() : "");
    x->sql->values.clear();
    *out = x->sql;
}

// Stage 0 rows are tested for the first list and stage 1 rows for the second, matching the choice
// made in shown().
void image_baseresult(t_categoryowner *x, long stage, long, long fields, char **row)
{
    if (fields > 0 && row && row[0])
        categoryowner_membertest(gensym(row[0]), *x->lists[stage == 0 ? 0 : 1]);
}

void image_finalize(t_categoryowner *x, long flag) { categoryowner_finalizelists(x, flag); }

void image_filtertab(t_categoryowner *x, _dictionary **out) { *out = categoryowner_tabs(shown(x)); }

void image_ouc_dictionary(t_categoryowner *x, long tab, long, _dictionary **out)
{
    *out = categoryowner_tabcriteria(shown(x), tab);
}

/* Whether the drawing layer reads a file of that name, by its suffix: a
 * query's rows have few suffixes among them, so each is asked once a query. */
struct suffix_answer {
    // Holds the dot, the suffix and the closing null, so at most 15 characters with the dot:
    // ".jpeg" takes 6 bytes.
    char suffix[16];
    bool supported;
};
std::vector<suffix_answer> s_suffixes;

bool supported(const char *filename)
{
    // Only the last dot counts, so "a.b.png" is looked up as ".png". A name with no dot, or with a
    // suffix too long for the buffer, is asked directly and not remembered. This length test is
    // what lets the strcpy below fit.
    const char *dot = std::strrchr(filename, '.');
    if (!dot || std::strlen(dot) >= sizeof suffix_answer::suffix)
        return jgraphics_image_file_supported(filename) != 0;
    // The comparison is case-sensitive, so ".PNG" and ".png" each get their own entry.
    for (const suffix_answer &a : s_suffixes)
        if (std::strcmp(a.suffix, dot) == 0)
            return a.supported;
    suffix_answer a;
    std::strcpy(a.suffix, dot);
    a.supported = jgraphics_image_file_supported(filename) != 0;
    // Past 64 suffixes the answer is still right, it is just asked again each time.
    if (s_suffixes.size() < 64)
        s_suffixes.push_back(a);
    return a.supported;
}

void image_query(t_categoryowner *x, symbol *text, _dictionary *, const categoryowner_sql **out)
{
    s_suffixes.clear(); /* formats may have come since the last query */
    // Cleared first because the search clause puts its bound values in this list, and values left
    // from the last query would no longer match the placeholders.
    x->sql->values.clear();
    const std::string search = categoryowner_searchclause(text, "_filename", x->sql->values);
    // With built-in content switched on, the factory clause is left out and the query takes in
    // more rows.
    x->sql->text = categoryowner_format(kQuery, search.c_str(), x->factory ? "" : categoryowner_factoryclause());
    *out = x->sql;
}

void image_filter(t_categoryowner *x, long, long fields, char **row, _dictionary *extra, const char **name,
                  char *skip, _dictionary **details, symbol **kind)
{
    // The null test on row[0] must come first, as the later tests read the name.
    if (fields < 1 || !row[0] || !categoryowner_admits(extra, row[0]) || !supported(row[0])) {
        *skip = 1;
        return;
    }
    const char *dot = std::strrchr(row[0], '.');
    // Drops the last suffix unless the name begins with that dot: "cat.old.png" shows as
    // "cat.old", and ".png" stays whole. The name handed out points into x->text, so it holds only
    // until that string is next written.
    x->text->assign(row[0], dot && dot != row[0] ? (size_t)(dot - row[0]) : std::strlen(row[0]));
    *name = x->text->c_str();
    *kind = x->kind;
    *details = categoryowner_details();
    dictionary_reserve(*details, 1);
    // Looked up once, as this method runs for each row of a query.
    static symbol *const s_path = gensym("path");
    // The path is an empty string, never null, when the row has no second column.
    dictionary_appendstring(*details, s_path, fields > 1 && row[1] ? row[1] : "");
}

void image_makedetails(t_categoryowner *x, _dictionary *result, const char **text, char *mustfree)
{
    categoryowner_namedetails(x, result, text, mustfree);
}

void image_viewcontrol(t_categoryowner *, symbol **first, symbol **second)
{
    *first = gensym_tr("View by Image");
    *second = gensym_tr("View by Name");
}

void image_option_layout(t_categoryowner *x, object *browser, _jpatcher *patcher, void *, _rect *r)
{
    // Kept so that image_notify can tell the browser to refresh when the box changes.
    x->browser = browser;
    categoryowner_optionboxes(x, patcher, r, 3, 4, 20, "Include Built-in Content", x->factory);
}

// Serves two senders: the collection manager, whose changes go to the shared handler, and the
// option box, whose new value changes what is shown. Anything else is ignored.
void image_notify(t_categoryowner *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender || !object_valid(sender))
        return;
    if (object_classname(sender) == gensym("collectionmanager") && data) {
        categoryowner_collectionschanged(x, "image_categoryowner", (symbol *)data, msg);
        return;
    }
    if (x->radio && sender == jbox_get_object(x->radio) && msg == gensym("modified")) {
        // Sets both this owner's flag and the starting value for later owners. Other owners
        // already open keep their own flag.
        x->factory = s_factorycontent = categoryowner_boxvalue(sender) != 0;
        if (x->browser) {
            // The flag also picks the other collection list, so the tabs are rebuilt before the
            // query is sent again.
            object_method(x->browser, gensym("updatefiltertabs"));
            object_method(x->browser, gensym("sendquery"));
        }
    }
}

void image_close(t_categoryowner *x)
{
    categoryowner_closelists(x);
    categoryowner_saveresultsclass(x, kResultsPref);
    categoryowner_freeoptionboxes(x);
    // With no browser, a late notification from the box can no longer send messages to it.
    x->browser = nullptr;
}

} // namespace

void imageowner_register()
{
    vekclass *c = class_new("image_categoryowner", (method)image_new, nullptr, sizeof(t_categoryowner), nullptr,
                            ATOM_CANT, 0L);
    const std::pair<method, const char *> methods[] = {
        {(method)image_basequery, "basequery"},       {(method)image_baseresult, "baseresult"},
        {(method)image_finalize, "finalize"},         {(method)image_filtertab, "filtertab"},
        {(method)image_ouc_dictionary, "ouc_dictionary"}, {(method)image_query, "query"},
        {(method)image_filter, "filter"},             {(method)image_makedetails, "makedetails"},
        {(method)image_viewcontrol, "viewcontrol"},   {(method)image_option_layout, "option_layout"},
        {(method)image_notify, "notify"},             {(method)image_close, "close"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    // image_new allocates from this, so it has to be set before an owner is made.
    s_class = c;
    // The preference gets the address of the variable, which is static and so lasts as long as the
    // program.
    preferences_defineoption("imagesbrowser_factorycontent", "Include Built-in Content in Image Browser", "interface",
                             &s_factorycontent, nullptr, 0);
    categoryowner_register(gensym("browser_images"), image_new);
}

} // namespace unibrowser

// Gives the address of the live setting, not a copy. Writing through it changes what new owners
// start with; an owner already made keeps the flag it took in image_new.
char *imagesbrowser_factorycontent(void) { return &unibrowser::s_factorycontent; }
