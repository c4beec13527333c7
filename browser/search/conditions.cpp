/* Collection and recent-file conditions (see conditions.h). */
#include "browser/search/conditions.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/sysmem.h"
#include "kernel/symbol.h"
#include "environment/recent.h"

#include <cstring>

namespace unibrowser {

// Appends to values in the order of the placeholders in the returned text, so the caller must add
// both at the same point of its statement.
std::string collection_contents_condition(const Collection &c, QueryInfo &q, Values &values)
{
    if (c.type == kFileList) {
        std::string list;
        // Nested and empty entries add neither a placeholder nor a value. The entries "a.wav", a
        // nested one and "b.wav" give "?,?" with two values. If no entry is left, the text is
        // still not empty, so collection_condition stops at this collection.
        for (const Entry &e : c.contents) {
            if (e.nested || e.text.empty())
                continue;
            list += list.empty() ? "?" : ",?";
            Bound b;
            b.text = e.text;
            values.push_back(std::move(b));
        }
        return " (_filename IN (" + list + ")) ";
    }
    if (c.type != kQuery)
        return "";
    const std::string text = collection_text(c, " ");
    TokenList tokens = tokenize(text.c_str());
    if (tokens.empty())
        return "";
    QueryInfo inner;
    // inner points at the local tokens, so its condition and values are copied out before this
    // function returns.
    inner.tokens = &tokens;
    inner.scoped = true;
    parse(inner, nullptr);
    // Done before the condition is checked, so a query made only of an ordering or limit still
    // hands it to q although "" is returned.
    inner.passto(q);
    if (inner.where.empty())
        return "";
    values.insert(values.end(), inner.values.begin(), inner.values.end());
    return " (" + inner.where + ") ";
}

std::string collection_condition(const std::string &reference, QueryInfo &q, Values &values)
{
    // "pads@user" splits into the name "pads" and the domain "user". A reference that ends in "@"
    // has an empty domain, which selects no place and so gives "".
    const std::string ref = unquote(reference);
    const size_t at = ref.find('@');
    const std::string name = ref.substr(0, at);
    std::vector<Source> places;
    if (at == std::string::npos)
        places = collection_sources(kUserSource | kFactorySource | kPackageSource);
    else {
        const std::string domain = ref.substr(at + 1);
        if (domain == "user")
            places = collection_sources(kUserSource);
        else if (domain == "orbel")
            places = collection_sources(kFactorySource);
        else if (!domain.empty())
            places.push_back(collection_packagesource(domain.c_str()));
    }
    for (const Source &s : places) {
        // A source with neither a folder nor a list file names no place to look in.
        if (s.folder.empty() && s.listfile.empty())
            continue;
        CollectionPtr c = collection_getnamedinvol(s, name);
        if (!c)
            continue;
        // Values are collected apart and handed over only with a condition that is used, so the
        // placeholders and values of the caller stay in step. The first source with a condition
        // wins; later ones are not read.
        Values found;
        std::string condition = collection_contents_condition(*c, q, found);
        if (!condition.empty()) {
            values.insert(values.end(), found.begin(), found.end());
            return condition;
        }
    }
    return "";
}

std::string recent_list(Values &values)
{
    std::string list;
    // Both getters share one signature, so one loop serves files and projects, in that order.
    for (auto get : {recent_getlist, recent_project_getlist}) {
        long count = 0;
        atom *atoms = nullptr;
        get(&count, &atoms);
        for (long i = 0; i < count; i++) {
            symbol *s = atom_getsym(&atoms[i]);
            char file[VEK_PATH_MAX] = "";
            short path = 0;
            // Only the file name is used; the folder found in path is ignored. An entry that is no
            // symbol, is empty or cannot be resolved is skipped before its placeholder is written.
            if (!s || s == gensym("") || path_frompathname(s->name, &path, file) != 0)
                continue;
            list += list.empty() ? "?" : ",?";
            Bound b;
            b.text = file;
            values.push_back(std::move(b));
        }
        // Each getter hands over its own array, which is released here before the next one is
        // asked.
        sysmem_freeptr(atoms);
    }
    return list;
}

_dictionary *collection_testdictionary(const Collection &c)
{
    _dictionary *d = dictionary_new();
    if (c.type == kFileList) {
        for (const Entry &e : c.contents)
            if (!e.nested && !e.text.empty())
                dictionary_appendlong(d, gensym(e.text.c_str()), 1);
    } else if (c.type == kQuery) {
        _dictionary *result = dictionary_new();
        // The query runs as a full search of its own. If it fails, d is returned empty rather than
        // null.
        if (unibrowser_search_dosearch(collection_text(c, " ").c_str(), result) == 0) {
            long ac = 0;
            atom *av = nullptr;
            dictionary_getatoms(result, gensym("sqlresult"), &ac, &av);
            for (long i = 0; i < ac; i++) {
                const char *file = nullptr;
                object *row = atom_getobj(&av[i]);
                // The file name is read from a row of result, so it is made into a symbol before
                // result is freed after the loop.
                if (row && dictionary_getstring((_dictionary *)row, gensym("_filename"), &file) == 0 && file)
                    dictionary_appendlong(d, gensym(file), 1);
            }
        }
        object_free(result);
    }
    return d;
}

} // namespace unibrowser

using namespace unibrowser;

_dictionary *collection_maketestdictionary(symbol *name, long sources)
{
    // A null name is treated like an unknown one, and the caller has a new dictionary to free in
    // either case.
    CollectionPtr c = name ? collection_findnamed(name->name, sources) : nullptr;
    return c ? collection_testdictionary(*c) : dictionary_new();
}
