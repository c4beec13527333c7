/* The snippet owner: the user's snippet files of the file database, those
 * of the browser's language only, with tabs of the collections holding
 * them; a row drags by its full path and can be removed from disk. */
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "environment/questions.h"
#include "environment/simpleprefs.h"
#include "environment/snippets.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/fileops.h"
#include "kernel/files/path.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unibrowser {
namespace {

// The owner's object: o stays the first member, since the object is handed around as object * and
// the shared categoryowner helpers work on &x->o. lists[0] fills during the base pass and later
// gives the tabs and their criteria; o.sql is one buffer that the base query and each result query
// rewrite in turn.
struct t_snippetowner {
    t_categoryowner o; /* lists[0]: the collections holding snippets */
    // Set once in snippet_new and then pasted into both queries. Each ? in it needs its value in
    // clausevalues, so the two change together.
    std::string *clause; /* the language clause */
    Values *clausevalues;
};

vekclass *s_class;

// One key for both ways: snippet_new reads the results class under it and snippet_close writes it
// back.
constexpr const char *kResultsPref = "snippet_categoryowner_resultsclass";

/* The language's clause: snippets marked with the word in _meta, or, for
 * plain patchers, unmarked ones. */
void language_clause(t_snippetowner *x, symbol *name_space)
{
    // A name_space that is null or not in this table keeps the IS NULL clause, which has no ? and
    // so adds no value.
    const struct {
        const char *name_space, *word;
    } marks[] = {{"dsp.oru", "oruaudio"}, {"zvl.oru", "oruzarvel"}, {"zepo", "zepo"}};
    *x->clause = "AND (_meta IS NULL) ";
    for (const auto &m : marks)
        if (name_space && std::strcmp(name_space->name, m.name_space) == 0) {
            *x->clause = "AND (_meta LIKE ?) ";
            Bound b;
            // For "dsp.oru" the pattern is %: "oruaudio"%, which finds the word as a quoted value
            // after a colon and a space, under whatever key it stands in _meta.
            b.text = std::string("%: \"") + m.word + "\"%";
            x->clausevalues->push_back(b);
        }
}

object *snippet_new(symbol *, symbol *name_space)
{
    auto *x = (t_snippetowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    t_categoryowner *o = &x->o;
    o->rowheight = 20;
    o->detailsheight = 60;
    o->label = gensym_tr("Snippets");
    o->description = gensym_tr("snippets");
    o->omnistring = gensym("kind:snippet factory:true");
    o->prefix = gensym("");
    o->kind = gensym("snippetfile");
    o->results_classname = categoryowner_resultsclass(kResultsPref);
    // The list, SQL buffer, text and clause are made before any message can arrive, as the methods
    // below dereference them without a test.
    o->lists[0] = new std::vector<symbol *>;
    o->sql = new categoryowner_sql;
    o->text = new std::string;
    x->clause = new std::string;
    x->clausevalues = new Values;
    // Has to follow the two allocations above, because it assigns to *clause and appends to
    // *clausevalues.
    language_clause(x, name_space);
    // Attaching to the collection manager is what brings its changes to snippet_notify; without a
    // manager the owner still works but hears of none.
    if (object *manager = collection_getmanager())
        object_attach_byptr(x, manager);
    return (object *)x;
}

// Hands out SQL for the first stage of a base pass that is not done yet; otherwise *out stays null
// and there is nothing to run. The rows come back through snippet_baseresult, which relies on the
// column order here: file name, then folder.
void snippet_basequery(t_snippetowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    if (x->o.done || stage != 0)
        return;
    x->o.sql->text = "SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS 'snippetfile' "
                     "AND _path NOT LIKE 'Q31:/snippets/%'  " + *x->clause + ") ";
    // Copied afresh, since snippet_query leaves its search values in the same buffer.
    x->o.sql->values = *x->clausevalues;
    *out = x->o.sql;
}

void snippet_baseresult(t_snippetowner *x, long, long, long fields, char **row)
{
    // Rows without both a file name and a folder can't form a path and are passed over.
    if (fields < 2 || !row[0] || !row[1])
        return;
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    // Resolves folder and name as one path and keeps the name that comes back; a path that fails
    // to resolve, or gives an empty name, is left out of the collection test.
    if (path_frompathname((std::string(row[1]) + "/" + row[0]).c_str(), &path, name) != 0 || !*name)
        return;
    categoryowner_membertest(gensym(name), *x->o.lists[0]);
}

void snippet_finalize(t_snippetowner *x, long flag)
{
    categoryowner_finalizelists(&x->o, flag);
}

void snippet_filtertab(t_snippetowner *x, _dictionary **out) { *out = categoryowner_tabs(*x->o.lists[0]); }

void snippet_ouc_dictionary(t_snippetowner *x, long tab, long, _dictionary **out)
{
    *out = categoryowner_tabcriteria(*x->o.lists[0], tab);
}

// Builds the SQL for a search text. The result points into the owner's own buffer, so the next
// query or base query overwrites it.
void snippet_query(t_snippetowner *x, symbol *text, _dictionary *, const categoryowner_sql **out)
{
    Values &values = x->o.sql->values;
    values.clear();
    // The search clause puts its values in first and the language values follow, because the ?
    // marks stand in that order in the text below; swapping the two would bind the language
    // pattern to the file name.
    const std::string search = categoryowner_searchclause(text, "_filename", values);
    values.insert(values.end(), x->clausevalues->begin(), x->clausevalues->end());
    x->o.sql->text = "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND _kind IS "
                     "'snippetfile' " + search + " AND _status = '' AND _path NOT LIKE 'Q31:/snippets/%'  " +
                     *x->clause + ") ORDER BY _filename";
    *out = x->o.sql;
}

void snippet_filter(t_snippetowner *x, long, long fields, char **row, _dictionary *extra, const char **name,
                    char *skip, _dictionary **details, symbol **kind)
{
    // A row without a name, or one the tab's criteria don't admit, sets *skip and leaves the other
    // outputs untouched.
    if (fields < 1 || !row[0] || !categoryowner_admits(extra, row[0])) {
        *skip = 1;
        return;
    }
    // Cuts the last extension: "a.b.txt" shows as "a.b". A name whose last dot comes first, such
    // as ".txt", stays whole, as cutting it would leave nothing. The text lives in o.text until
    // the next row replaces it.
    const char *dot = std::strrchr(row[0], '.');
    x->o.text->assign(row[0], dot && dot != row[0] ? (size_t)(dot - row[0]) : std::strlen(row[0]));
    *name = x->o.text->c_str();
    *kind = x->o.kind;
    *details = categoryowner_details();
    // Columns 1 and 2 are _path and _desc of snippet_query; a missing or NULL one becomes an empty
    // string, so both keys are present for each admitted row.
    dictionary_appendstring(*details, gensym("path"), fields > 1 && row[1] ? row[1] : "");
    dictionary_appendstring(*details, gensym("description"), fields > 2 && row[2] ? row[2] : "");
}

void snippet_makedetails(t_snippetowner *x, _dictionary *result, const char **text, char *mustfree)
{
    categoryowner_namedetails(&x->o, result, text, mustfree);
}

void snippet_results_customize(t_snippetowner *, object *view)
{
    if (!view)
        return;
    object_attr_setlong(view, gensym("itemsize"), 120);
    object_attr_setlong(view, gensym("centeringmode"), 0);
    object_attr_setlong(view, gensym("scalingmode"), 1);
    // Four components of 1 give opaque white.
    atom white[4];
    for (atom &a : white)
        atom_setfloat(&a, 1);
    object_attr_setvalueof(view, gensym("imagebgcolor"), 4, white);
}

void snippet_getname(t_snippetowner *, object *browser, long row, symbol *filename, symbol **out)
{
    *out = categoryowner_fullpath(browser, row, filename);
}

void snippet_getresultinfo(t_snippetowner *, long, _dictionary *, const char **out) { *out = nullptr; }

void snippet_viewcontrol(t_snippetowner *, symbol **first, symbol **second)
{
    *first = gensym_tr("View by Preview");
    *second = gensym_tr("View by Name");
}

// Offers a single item, which is why snippet_contextmenu ignores the item index. Without a record
// the name stays empty, and a long one is cut to fit the 1024 bytes.
void snippet_getcontextmenu(t_snippetowner *, object *browser, long row, t_atom_long *count, symbol ***items)
{
    symbol *name = gensym("");
    if (auto *record = browser ? (_dictionary *)object_method(browser, gensym("getnthresult"), (void *)row) : nullptr)
        dictionary_getsym(record, gensym("displayname"), &name);
    char text[1024];
    std::snprintf(text, sizeof text, str_tr("Remove %s"), name ? name->name : "");
    *items = (symbol **)sysmem_newptr(sizeof(symbol *));
    (*items)[0] = gensym(text);
    *count = 1;
}

/* Removes the row's snippet file after asking: only a regular file, lying in
 * the user's snippets folder, reached through no link. */
void snippet_contextmenu(t_snippetowner *, object *browser, long row, long)
{
    auto *record = browser ? (_dictionary *)object_method(browser, gensym("getnthresult"), (void *)row) : nullptr;
    symbol *filename = nullptr;
    object *metadata = nullptr;
    const char *folder = nullptr;
    // The file name comes from the record and the folder from its metadata; if either is absent
    // nothing happens, not even the question.
    if (!record || dictionary_getsym(record, gensym("filename"), &filename) != VEK_ERR_NONE || !filename ||
        dictionary_getdictionary(record, gensym("metadata"), &metadata) != VEK_ERR_NONE || !metadata ||
        dictionary_getstring((_dictionary *)metadata, gensym("path"), &folder) != VEK_ERR_NONE || !folder)
        return;
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    // The name must be a plain one: a slash would lead into another folder, and a name that path
    // resolution changes would no longer be the row's file. Read-only folders end here too.
    if (std::strchr(filename->name, '/') ||
        path_frompathname((std::string(folder) + "/" + filename->name).c_str(), &path, name) != 0 ||
        std::strcmp(name, filename->name) != 0 || snippet_pathisreadonly(path))
        return;
    char native[VEK_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, "", native) != 0)
        return;
    // The folder stays open from the check to the unlink, and both name the file relative to this
    // descriptor, so renaming the folder while the question is up doesn't redirect the removal.
    // O_PATH is enough for fstatat and unlinkat.
    const int dir = path_native_opencanonical(native, O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    // AT_SYMLINK_NOFOLLOW examines a link itself, so a link fails S_ISREG even when it points to a
    // regular file. st is read last, once fstatat has filled it.
    if (dir < 0 || fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        error("snippet: %s is no file of the snippets folder and is not removed", name);
        if (dir >= 0)
            close(dir);
        return;
    }
    VekQuestion q;
    q.message = std::string(str_tr("Remove the snippet")) + " \"" + name + "\"?";
    q.informative = str_tr("The file is deleted from the snippets folder.");
    q.setButton(1, str_tr("Remove"));
    q.setButton(2, str_tr("Cancel"));
    // Return and Escape both mean Cancel, so removing takes a deliberate choice of button 1.
    q.defaultButton = 2;
    q.escapeButton = 2;
    if (vek_question_ask(q).button == 1 && unlinkat(dir, name, 0) != 0)
        error("snippet: %s could not be removed", name);
    close(dir);
}

void snippet_notify(t_snippetowner *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The sender is checked for validity before its class is read. Messages from other objects, or
    // without data, are ignored.
    if (sender && object_valid(sender) && object_classname(sender) == gensym("collectionmanager") && data)
        categoryowner_collectionschanged(&x->o, "snippet_categoryowner", (symbol *)data, msg);
}

void snippet_close(t_snippetowner *x)
{
    categoryowner_closelists(&x->o);
    categoryowner_saveresultsclass(&x->o, kResultsPref);
}

void snippet_free(t_snippetowner *) {}

} // namespace

void snippetowner_register()
{
    vekclass *c = class_new("snippet_categoryowner", (method)snippet_new, (method)snippet_free,
                            sizeof(t_snippetowner), nullptr, ATOM_CANT, 0L);
    // The casts to method drop the signatures, and ATOM_CANT passes the arguments on unchecked, so
    // each function's parameters must match what the sender of that message passes.
    const std::pair<method, const char *> methods[] = {
        {(method)snippet_basequery, "basequery"},
        {(method)snippet_baseresult, "baseresult"},
        {(method)snippet_finalize, "finalize"},
        {(method)snippet_filtertab, "filtertab"},
        {(method)snippet_ouc_dictionary, "ouc_dictionary"},
        {(method)snippet_query, "query"},
        {(method)snippet_filter, "filter"},
        {(method)snippet_makedetails, "makedetails"},
        {(method)snippet_results_customize, "results_customize"},
        {(method)snippet_getname, "getname"},
        {(method)snippet_getresultinfo, "getresultinfo"},
        {(method)snippet_viewcontrol, "viewcontrol"},
        {(method)snippet_getcontextmenu, "getcontextmenu"},
        {(method)snippet_contextmenu, "contextmenu"},
        {(method)snippet_notify, "notify"},
        {(method)snippet_close, "close"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    // Set before the constructor is registered below, as snippet_new allocates from s_class.
    s_class = c;
    categoryowner_register(gensym("browser_snippet"), snippet_new);
}

} // namespace unibrowser
