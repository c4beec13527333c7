/* What the collection-tab owners and the owners giving paths share: their
 * results-class preference, their collection lists through base passes,
 * collection changes and "close", the name-and-path details and the drag
 * name by full path. */
#include "browser/owners/owner_internal.h"
#include "environment/simpleprefs.h"
#include "kernel/data/dictionary.h"
#include "kernel/logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace unibrowser {

// The snippet and collections names are matched here; for other names the package family is asked
// first, and the language family only if that one returns false.
bool categoryowner_registermember(const char *classname)
{
    if (std::strcmp(classname, "snippet_categoryowner") == 0)
        snippetowner_register();
    else if (std::strcmp(classname, "collections_categoryowner") == 0)
        collectionsowner_register();
    else
        return packageowner_register(classname) || languageowner_register(classname);
    return true;
}

symbol *categoryowner_resultsclass(const char *pref)
{
    symbol *resultsclass = nullptr;
    // A missing dictionary, a missing entry and an empty class name all fall through to the
    // default.
    if (_dictionary *prefs = simpleprefs_dictionary())
        if (dictionary_getsym(prefs, gensym(pref), &resultsclass) == VEK_ERR_NONE && resultsclass &&
            *resultsclass->name)
            return resultsclass;
    return gensym("photogrid");
}

void categoryowner_saveresultsclass(t_categoryowner *x, const char *pref)
{
    if (_dictionary *prefs = simpleprefs_dictionary()) {
        // The old entry goes before the new one is appended, so the key holds only the current
        // class.
        dictionary_chuckentry(prefs, gensym(pref));
        dictionary_appendsym(prefs, gensym(pref), x->results_classname);
    }
}

namespace {
// The vectors are emptied, not freed, so the pointers in lists stay usable.
void emptylists(t_categoryowner *x)
{
    for (std::vector<symbol *> *list : x->lists)
        if (list)
            list->clear();
}
} // namespace

void categoryowner_finalizelists(t_categoryowner *x, long flag)
{
    if (flag) {
        x->done = 1;
        x->closed = 0;
        for (std::vector<symbol *> *list : x->lists)
            if (list)
                categoryowner_sortnames(*list);
    } else if (x->done) {
        // Names are dropped only if an earlier pass was completed; those gathered since then
        // without a closing call with flag 1 stay.
        emptylists(x);
        x->done = 0;
    }
}

void categoryowner_closelists(t_categoryowner *x)
{
    x->closed = 1;
    // Carries out what categoryowner_collectionschanged put off. Clearing done marks the lists as
    // no longer complete, and clearing pending keeps the next "close" from emptying them again
    // without a new change.
    if (x->pending) {
        if (x->done)
            emptylists(x);
        x->done = 0;
        x->pending = 0;
    }
}

void categoryowner_collectionschanged(t_categoryowner *x, const char *who, symbol *name, symbol *msg)
{
    veklogger_log(nullptr, VEKLOG_INFO, "%s: collection %s %s", who, name->name, msg ? msg->name : "");
    // Dropping comes before setting up, so that the table is built afresh.
    categoryowner_dropcollections();
    categoryowner_setupcollections();
    if (x->closed) {
        emptylists(x);
        x->done = 0;
    } else {
        // The tabs on show are indexes into these lists, as categoryowner_tabcriteria reads them.
        // Emptying the lists now would leave a selected tab without its name.
        x->pending = 1;
    }
}

void categoryowner_namedetails(t_categoryowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    // Clearing first means that a call without a result hands out an empty string and not the
    // previous row's details. The text belongs to x, hence mustfree 0, and the next call
    // overwrites it. The pointer is fetched again at the end because appending may move the
    // buffer.
    x->text->clear();
    *text = x->text->c_str();
    if (!result)
        return;
    symbol *filename = nullptr;
    dictionary_getsym(result, gensym("filename"), &filename);
    *x->text = "<b>" + categoryowner_escaped(filename ? filename->name : "") + "</b> ";
    object *metadata = nullptr;
    if (dictionary_getdictionary(result, gensym("metadata"), &metadata) == VEK_ERR_NONE && metadata) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms((_dictionary *)metadata, gensym("dimensions"), &ac, &av) == VEK_ERR_NONE &&
            ac >= 2) {
            // Two 64-bit numbers take at most 20 characters each, so with brackets, " x " and
            // terminator 46 bytes are enough.
            char size[64];
            std::snprintf(size, sizeof size, "(%lld x %lld)", (long long)atom_getlong(&av[0]),
                          (long long)atom_getlong(&av[1]));
            *x->text += size;
        }
        const char *path = nullptr;
        if (dictionary_getstring((_dictionary *)metadata, gensym("path"), &path) == VEK_ERR_NONE && path)
            *x->text += "<br />" + categoryowner_escaped(path);
    }
    *text = x->text->c_str();
}

symbol *categoryowner_fullpath(object *browser, long row, symbol *filename)
{
    auto *record = browser ? (_dictionary *)object_method(browser, gensym("getnthresult"), (void *)row) : nullptr;
    symbol *name = nullptr;
    object *metadata = nullptr;
    const char *path = nullptr;
    // Each lookup runs only if the one before it succeeded, so a gap anywhere leads to the plain
    // filename. A path "/media/loops" and the name "a.wav" give "/media/loops/a.wav".
    if (record && dictionary_getsym(record, gensym("filename"), &name) == VEK_ERR_NONE && name &&
        dictionary_getdictionary(record, gensym("metadata"), &metadata) == VEK_ERR_NONE && metadata &&
        dictionary_getstring((_dictionary *)metadata, gensym("path"), &path) == VEK_ERR_NONE && path && *path)
        return gensym((std::string(path) + "/" + name->name).c_str());
    return filename;
}

bool categoryowner_selfmatch(const char *name, symbol *text)
{
    if (!text || !*text->name)
        return true;
    // Bytes are counted, not characters. "og" does not match "Dogs", being too short for the
    // search anywhere, while "ogs" does.
    const size_t n = std::strlen(text->name);
    return std::strncmp(name, text->name, n) == 0 || (n > 2 && std::strstr(name, text->name));
}

void categoryowner_eachcollection(std::vector<CollectionList> &lists, std::vector<const Collection *> &found)
{
    for (const Source &source : collection_sources(kUserSource | kPackageSource)) {
        lists.push_back(collection_getallinvol(source));
        for (const std::string &name : collectionlist_getnames(lists.back())) {
            const Collection *c = collectionlist_getnamed(lists.back(), name);
            // A collection is compared by name with those already found, so the earlier source
            // wins. The pointers lead into lists, which the caller must keep as long as it uses
            // found.
            if (c && std::none_of(found.begin(), found.end(), [c](const Collection *f) { return f->name == c->name; }))
                found.push_back(c);
        }
    }
}

} // namespace unibrowser
