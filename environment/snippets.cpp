/* Snippets in the file database and the file browser (see the header). */
#include "environment/snippets.h"
#include "environment/db/vekdb.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The things of kind "snippetfile" matching the condition; the value is
 * bound, never part of the query's text. */
long query_snippet(const char *condition, const char *value, char *filename, short *path)
{
    // The condition becomes part of the query text, so it must be a fixed column name; callers
    // pass "_id" or "_name".
    const std::string query = std::string("SELECT _filename, _path FROM things WHERE _kind = 'snippetfile' AND "
                                          "_status = '' AND ") +
                              condition + " = ?";
    const long rc = vekdb_query(query.c_str(), value);
    if (rc != 0)
        return rc < 0 ? rc : -1;
    (void)filename;
    (void)path;
    return -1; /* a database that answered would give the first record's name and folder here */
}

// A plain prefix is not enough: "/u/snippets2" starts with "/u/snippets" but the next character is
// no slash, so it is outside. The root itself counts as inside, an empty root contains nothing,
// and the root must come without a trailing slash.
bool inside(const std::string &folder, const std::string &root)
{
    return !root.empty() && folder.size() >= root.size() && folder.compare(0, root.size(), root) == 0 &&
           (folder.size() == root.size() || folder[root.size()] == '/');
}

} // namespace

VEK_BEGIN_C

void snippet_init(void) {}

// A nonzero id decides alone: the name is not tried even if the lookup by id fails. Otherwise the
// name is taken as a string, then as a symbol, and empty names are passed over.
long snippet_locate(_dictionary *d, char *filename, short *path)
{
    if (!d)
        return -1;
    t_atom_long id = 0;
    if (dictionary_getlong(d, gensym("id"), &id) == VEK_ERR_NONE && id != 0)
        return query_snippet("_id", std::to_string((long long)id).c_str(), filename, path);
    const char *name = nullptr;
    if (dictionary_getstring(d, gensym("name"), &name) == VEK_ERR_NONE && name && *name)
        return query_snippet("_name", name, filename, path);
    symbol *s = nullptr;
    if (dictionary_getsym(d, gensym("name"), &s) == VEK_ERR_NONE && s && *s->name)
        return query_snippet("_name", s->name, filename, path);
    return -1;
}

long snippet_exists_forobjectname(symbol *name)
{
    if (!name)
        return 0;
    char text[1024];
    // For an object named "gain" the snippet looked up is "gain Example"; a name too long for the
    // buffer is cut.
    snprintf(text, sizeof text, "%s Example", name->name);
    _dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("name"), text);
    char file[512] = "";
    short path = 0;
    const long found = snippet_locate(d, file, &path) == 0 && path != 0;
    object_free(d);
    return found ? 1 : 0;
}

// Answers 1 unless the folder is shown to lie in the user's snippets folder, so a path that cannot
// be resolved counts as read-only.
long snippet_pathisreadonly(short path)
{
    char user[512] = "", folder[512] = "";
    const short base = path_uservekfolder();
    if (!base || path_toabsolutesystempath(base, "", user) != 0 || path_toabsolutesystempath(path, "", folder) != 0)
        return 1;
    std::string root = user;
    // Trailing slashes go so that the appended name follows exactly one slash.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // The comparison is case-sensitive, hence both spellings.
    for (const char *name : {"/snippets", "/Snippets"})
        if (inside(folder, root + name))
            return 0;
    return 1;
}

void snippet_showbrowserforname(const char *name)
{
    if (!name || !gensym("##varnotte_file##")->thing)
        return;
    char location[1024];
    // The name "gain" gives "#browse/false/kind/snippet/gain".
    snprintf(location, sizeof location, "#browse/false/kind/snippet/%s", name);
    object_new(gensym("nobox"), gensym("unibrowser"), gensym(location), gensym("file"), (long)0); /* an existing window */
}

void snippet_showbrowserforid(t_atom_long id)
{
    const std::string value = std::to_string((long long)id);
    if (vekdb_query("SELECT _filename FROM things WHERE _id = ?", value.c_str()) != 0)
        return; /* nothing known by that id */
}

long snippet_file_to_dbid(const char *, short) { return 0; }

VEK_END_C
