/* Collections, their files and the collection manager (see collection.h).
 *
 * A collection is kept as plain data; its dictionary form exists only as
 * JSON text, which the kernel's JSON reader turns into a dictionary where
 * one is handed out, so there is one writer for files and dictionaries. */
#include "browser/collections/collection.h"
#include "environment/packages/packages.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/stringobj.h"
#include "kernel/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace unibrowser {
namespace {

// Ends the file name of a stored collection: "Mix" is kept as "Mix.vekcoll". Listing, reading,
// writing and deleting build or cut names with it, so they must all use the same text.
constexpr const char *kSuffix = ".vekcoll";
// Null until collection_initclass has run; until then notify does nothing, while reading and
// writing still work.
object *s_manager = nullptr;

// Path id to absolute path text. A zero id or a failed conversion gives "", which callers test as
// "no such folder".
std::string native(short path)
{
    char out[VEK_PATH_MAX] = "";
    if (!path || path_toabsolutesystempath(path, "", out) != 0)
        return "";
    std::string s = out;
    // Without a trailing slash callers can append "/collections" directly, and
    // collection_packagesources can take the last path component as a name. The size test keeps
    // the root "/" from becoming empty.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

/* The file's dictionary; a file that is there but no JSON is named once. */
_dictionary *read_json(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened is no error here, since a source may simply lack it; only
    // unparsable content is reported below.
    if (!in)
        return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    _dictionary *d = dictionary_fromjson(text.str().c_str());
    if (!d) {
        // Files are read again on each call, so this remembers which paths were already reported.
        // It is allocated once and never destroyed, so it stays usable during process exit.
        static std::set<std::string> *named = new std::set<std::string>;
        if (named->insert(file).second)
            error("collections: \"%s\" cannot be read and is skipped", file.c_str());
    }
    return d;
}

// Quoted JSON string. Quotes, backslashes and control characters are escaped; bytes from 0x80 up
// pass unchanged, so UTF-8 text stays as it is.
std::string json_string(const std::string &s)
{
    std::string out = "\"";
    // Unsigned on purpose: where char is signed, a UTF-8 byte would be negative, pass the test
    // against 0x20 and be escaped as a control character.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += (char)c;
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else
            out += (char)c;
    }
    return out + "\"";
}

// Text of one non-object entry. A symbol's name is taken as it stands, other types such as numbers
// are formatted by the kernel; a failed conversion gives "".
std::string atom_text(const atom &a)
{
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a)->name;
    char *text = nullptr;
    long size = 0;
    std::string s;
    if (atom_gettext(1, &a, &size, &text, 0) == 0 && text)
        s = text;
    // atom_gettext allocates the buffer, so it is released here once its text has been copied.
    sysmem_freeptr(text);
    return s;
}

void notify(const char *message, const std::string &name)
{
    if (s_manager)
        object_notify(s_manager, gensym(message), gensym(name.c_str()));
}

// Collects paths depth first, in the order of the contents. With path "Tutorials", a nested file
// list "Audio" gives "Tutorials/Audio", and a container "Synths" is entered with the path
// "Tutorials/Synths". A nested collection of unknown type is listed too.
void nested_names(const Collection &c, const std::string &path, std::vector<std::string> &out)
{
    for (const Entry &e : c.contents) {
        if (!e.nested)
            continue;
        std::string name = path.empty() ? e.nested->name : path + "/" + e.nested->name;
        if (e.nested->type == kContainer)
            nested_names(*e.nested, name, out);
        else
            out.push_back(name);
    }
}

// Builds paths exactly as nested_names does, so a listed name can be found again; change both
// together. A container is searched but never returned itself, and the first match wins among
// duplicates. The result points into c's tree and lives only as long as it.
const Collection *find_nested(const Collection &c, const std::string &path, const std::string &target)
{
    for (const Entry &e : c.contents) {
        if (!e.nested)
            continue;
        std::string name = path.empty() ? e.nested->name : path + "/" + e.nested->name;
        if (e.nested->type == kContainer) {
            if (const Collection *found = find_nested(*e.nested, name, target))
                return found;
        } else if (name == target)
            return e.nested.get();
    }
    return nullptr;
}

// Gives the caller a collection that outlives the list it was found in. Nested entries are left
// out, because they are uniquely owned and cannot be shared.
CollectionPtr copy_flat(const Collection &c)
{
    auto out = std::make_unique<Collection>();
    out->name = c.name;
    out->type = c.type;
    for (const Entry &e : c.contents)
        if (!e.nested)
            out->contents.push_back({e.text, nullptr});
    return out;
}

// A missing file, an unreadable one and one without collections all give an empty list.
CollectionList read_list(const std::string &file)
{
    CollectionList list;
    if (_dictionary *d = read_json(file)) {
        list = collectionlist_fromdictionary(d);
        // The collections hold their own strings by now, so the dictionary can go.
        object_free(d);
    }
    return list;
}

// File names, not full paths, sorted because directory iteration has no defined order. A file
// called just ".vekcoll" is passed over, as its collection name would be empty.
std::vector<std::string> folder_files(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (folder.empty())
        return names;
    // With an error code a missing folder yields an empty iteration instead of an exception.
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        std::string file = entry.path().filename().string();
        size_t at = file.find(kSuffix);
        if (at != std::string::npos && at > 0 && entry.is_regular_file(ec))
            names.push_back(file);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CollectionPtr read_file(const std::string &file)
{
    CollectionPtr c;
    if (_dictionary *d = read_json(file)) {
        c = collection_fromdictionary(d);
        object_free(d);
    }
    return c;
}

} // namespace

// These words go into the files and collection_typefromname reads them back. "unknown" has no case
// there and falls through to kUntyped, so an untyped collection survives the round trip.
const char *collection_typename(int type)
{
    switch (type) {
    case kContainer: return "container";
    case kFileList: return "filelist";
    case kQuery: return "query";
    default: return "unknown";
    }
}

int collection_typefromname(const char *name)
{
    // collection_fromdictionary passes null when the dictionary has no "type".
    if (!name)
        return kUntyped;
    if (!std::strcmp(name, "container"))
        return kContainer;
    if (!std::strcmp(name, "filelist"))
        return kFileList;
    if (!std::strcmp(name, "query"))
        return kQuery;
    return kUntyped;
}

CollectionPtr collection_new(const std::string &name, int type)
{
    if (name.empty())
        return nullptr;
    auto c = std::make_unique<Collection>();
    c->name = name;
    c->type = type;
    return c;
}

CollectionPtr collection_fromdictionary(_dictionary *d)
{
    symbol *name = nullptr, *type = nullptr;
    long ac = 0;
    atom *av = nullptr;
    // The presence of "contents" is tested apart from reading it: without the key there is no
    // collection, but a key whose atoms cannot be fetched still gives a collection with no
    // entries.
    if (!d || packages_getsym(d, gensym("name"), &name) != 0 || !dictionary_hasentry(d, gensym("contents")))
        return nullptr;
    packages_getsym(d, gensym("type"), &type);
    CollectionPtr c = collection_new(name->name, collection_typefromname(type ? type->name : nullptr));
    if (!c || dictionary_getatoms(d, gensym("contents"), &ac, &av) != 0)
        return c;
    for (long i = 0; i < ac; i++) {
        const atom &a = av[i];
        if (atom_gettype(&a) != ATOM_OBJ) {
            c->contents.push_back({atom_text(a), nullptr});
            continue;
        }
        object *o = atom_getobj(&a);
        // Strings may arrive as string objects rather than symbols. Dictionaries count only inside
        // a container, and objects of other classes are dropped.
        if (object_classname(o) == gensym("string"))
            c->contents.push_back({string_getptr((_string *)o), nullptr});
        else if (object_classname(o) == gensym("dictionary") && c->type == kContainer) {
            // Recursion handles containers within containers. A member that is no valid collection
            // comes back null and is still appended, as an entry with neither text nor nested
            // collection, so later members keep their positions.
            CollectionPtr nested = collection_fromdictionary((_dictionary *)o);
            c->contents.push_back({"", std::move(nested)});
        }
    }
    return c;
}

// A query "q" with the pieces "a" and "b" becomes
// {"name":"q","type":"query","contents":["a","b"]}. Nested collections are written in place by
// recursion, and an entry holding nothing is written as "".
std::string collection_tojson(const Collection &c)
{
    std::string s = "{\"name\":" + json_string(c.name) + ",\"type\":" + json_string(collection_typename(c.type)) +
                    ",\"contents\":[";
    bool first = true;
    for (const Entry &e : c.contents) {
        if (!first)
            s += ",";
        first = false;
        s += e.nested ? collection_tojson(*e.nested) : json_string(e.text);
    }
    return s + "]}";
}

std::string collection_text(const Collection &c, const char *separator)
{
    std::string s;
    for (const Entry &e : c.contents)
        if (!e.nested)
            s += (s.empty() ? "" : separator) + e.text;
    return s;
}

CollectionList collectionlist_fromdictionary(_dictionary *d)
{
    CollectionList list;
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, gensym("collections"), &ac, &av) != 0)
        return list;
    for (long i = 0; i < ac; i++) {
        object *o = atom_gettype(&av[i]) == ATOM_OBJ ? atom_getobj(&av[i]) : nullptr;
        // Unlike the members of a container, entries that describe no collection leave no
        // placeholder here.
        if (o && object_classname(o) == gensym("dictionary"))
            if (CollectionPtr c = collection_fromdictionary((_dictionary *)o))
                list.push_back(std::move(c));
    }
    return list;
}

// The path starts with the top container's own name, as in collectionlist_getnames. The first
// match wins and stays owned by list. A top-level collection of unknown type can be returned
// although it is never listed; collection_getnamedinvol filters it out.
const Collection *collectionlist_getnamed(const CollectionList &list, const std::string &name)
{
    for (const auto &c : list) {
        if (c->type == kContainer) {
            if (const Collection *found = find_nested(*c, c->name, name))
                return found;
        } else if (c->name == name)
            return c.get();
    }
    return nullptr;
}

std::vector<std::string> collectionlist_getnames(const CollectionList &list)
{
    std::vector<std::string> names;
    for (const auto &c : list) {
        if (c->type == kContainer)
            nested_names(*c, c->name, names);
        else if (c->type == kFileList || c->type == kQuery)
            names.push_back(c->name);
    }
    return names;
}

/* ---- sources ---- */

std::string collection_userfolder()
{
    std::string base = native(path_uservekfolder());
    if (base.empty())
        return "";
    std::error_code ec;
    // Only an existing folder is reported; collection_updatefromdictionary is the one that creates
    // it.
    return fs::is_directory(base + "/collections", ec) ? base + "/collections" : "";
}

Source collection_factorysource()
{
    Source s;
    short interfaces = 0;
    // If the folder is not found, listfile and folder both stay empty, and such a source reads as
    // having no collections.
    if (path_sysnameinpath("interfaces", &interfaces) == 0 && interfaces)
        s.listfile = native(interfaces) + "/factory_content.json";
    return s;
}

std::vector<Source> collection_packagesources()
{
    std::vector<Source> out;
    for (short path : packages_createsubpathlist("collections", 0)) {
        fs::path folder = native(path);
        // The package is named after the folder holding "collections": ".../synthpack/collections"
        // gives "synthpack".
        std::string package = folder.parent_path().filename().string();
        if (folder.filename().empty() || package.empty())
            continue;
        out.push_back({folder.string(), "", package});
    }
    return out;
}

Source collection_packagesource(const char *package)
{
    Source s;
    s.package = package;
    std::string root = native(packages_getpackagepath(gensym(package)));
    std::error_code ec;
    if (!root.empty() && fs::is_directory(root + "/collections", ec))
        s.folder = root + "/collections";
    return s;
}

std::vector<std::string> collection_getnamesinvol(const Source &s)
{
    // In a list file the names come from its contents. In a folder they come from the file names
    // alone, without opening the files, so a listed name may still fail to read.
    if (!s.listfile.empty())
        return collectionlist_getnames(read_list(s.listfile));
    std::vector<std::string> names;
    for (const std::string &file : folder_files(s.folder))
        names.push_back(file.substr(0, file.find(kSuffix)));
    return names;
}

CollectionPtr collection_getnamedinvol(const Source &s, const std::string &name)
{
    if (!s.listfile.empty()) {
        CollectionList list = read_list(s.listfile);
        const Collection *c = collectionlist_getnamed(list, name);
        // c points into the local list, so a copy is returned.
        return c && (c->type == kFileList || c->type == kQuery) ? copy_flat(*c) : nullptr;
    }
    // Here the name becomes part of a file path and must be checked first. Names in a list file
    // are only compared, and may hold "/" as nested paths do.
    if (s.folder.empty() || !collection_name_ok(name))
        return nullptr;
    return read_file(s.folder + "/" + name + kSuffix);
}

CollectionList collection_getallinvol(const Source &s)
{
    if (!s.listfile.empty())
        return read_list(s.listfile);
    CollectionList list;
    for (const std::string &file : folder_files(s.folder))
        if (CollectionPtr c = read_file(s.folder + "/" + file))
            list.push_back(std::move(c));
    return list;
}

std::vector<Source> collection_sources(long sources)
{
    std::vector<Source> out;
    // The order of these blocks sets precedence: collection_findnamed takes the first source that
    // has the name, so a user's collection hides a factory or package one of the same name. The
    // user source is added even when its folder is "".
    if (sources & kUserSource) {
        Source user;
        user.folder = collection_userfolder();
        out.push_back(user);
    }
    if (sources & kFactorySource)
        out.push_back(collection_factorysource());
    if (sources & kPackageSource)
        for (Source &s : collection_packagesources())
            out.push_back(std::move(s));
    return out;
}

CollectionPtr collection_findnamed(const std::string &name, long sources)
{
    for (const Source &s : collection_sources(sources)) {
        std::vector<std::string> names = collection_getnamesinvol(s);
        if (std::find(names.begin(), names.end(), name) != names.end())
            return collection_getnamedinvol(s, name);
    }
    return nullptr;
}

bool collection_name_ok(const std::string &name)
{
    // A slash would lead into another folder, and a zero byte would cut the path short when it is
    // passed on as a C string. Dots within a longer name, as in "a..b", are accepted.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        error("collections: the name \"%s\" is refused: it would reach outside the collections folder",
              name.c_str());
        return false;
    }
    return true;
}

long collection_write(const Collection &c, const std::string &folder)
{
    if ((c.type != kFileList && c.type != kQuery) || folder.empty() || !collection_name_ok(c.name))
        return -1;
    const std::string file = folder + "/" + c.name + kSuffix;
    const std::string text = collection_tojson(c);
    // The result is 0 or an errno value, hence strerror.
    if (int err = atomicfile_write(file.c_str(), text.data(), text.size())) {
        error("collections: cannot write \"%s\": %s", file.c_str(), std::strerror(err));
        return -1;
    }
    // Sent only once the file is in place, so a client that reads again on "modified" finds the
    // new contents.
    notify("modified", c.name);
    return 0;
}

} // namespace unibrowser

using namespace unibrowser;

namespace {

vekclass *s_managerclass = nullptr;

/* The dictionaries of a list as an array that owns them. */
_atomarray *to_array(const CollectionList &list)
{
    _atomarray *array = atomarray_new(0, nullptr);
    // With this flag, freeing the array also frees the dictionaries, which nothing else holds.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    for (const auto &c : list)
        if (_dictionary *d = dictionary_fromjson(collection_tojson(*c).c_str())) {
            atom a;
            atom_setobj(&a, d);
            atomarray_appendatom(array, &a);
        }
    return array;
}

bool user_file_exists(const std::string &folder, const std::string &name)
{
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder + "/" + name + kSuffix, ec);
}

} // namespace

void collection_initclass(void)
{
    // A second call changes nothing, so clients keep the same manager.
    if (s_managerclass)
        return;
    for (const char *s : {"contents", "collection", "collections", "collectionlist", "container", "filelist",
                          "query", "unknown", "modified", "delete"})
        gensym(s);
    s_managerclass = class_new("collectionmanager", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_register(gensym("nobox"), s_managerclass);
    s_manager = (object *)object_alloc(s_managerclass);
    object_register(gensym("nobox"), symbol_unique(), s_manager);
    // Lets other code reach the manager through the symbol alone.
    gensym("##collectionmanager##")->thing = s_manager;
}

object *collection_getmanager(void) { return s_manager; }

long collection_deletenamed(symbol *name)
{
    const std::string folder = collection_userfolder();
    // The order matters: name is tested for null before it is read, and checked before it becomes
    // part of a path.
    if (!name || !collection_name_ok(name->name) || !user_file_exists(folder, name->name))
        return -1;
    std::error_code ec;
    if (!fs::remove(folder + "/" + name->name + kSuffix, ec))
        return -1;
    notify("delete", name->name);
    return 0;
}

// Reads the old file, writes it under the new name, then deletes the old one. Writing first means
// a failed write leaves the old file in place. Clients hear "modified" for the new name, then
// "delete" for the old one. A container or untyped file is refused by collection_write, so it
// cannot be renamed.
long collection_renamenamed(symbol *oldname, symbol *newname)
{
    const std::string folder = collection_userfolder();
    if (!oldname || !newname || !collection_name_ok(oldname->name) || !collection_name_ok(newname->name))
        return -1;
    Source user;
    user.folder = folder;
    CollectionPtr c = collection_getnamedinvol(user, oldname->name);
    if (!c)
        return -1;
    c->name = newname->name;
    if (collection_write(*c, folder) != 0)
        return -1;
    // Symbols are unique per text, so equal pointers mean equal names; deleting then would remove
    // the file just written.
    return oldname == newname ? 0 : collection_deletenamed(oldname);
}

long collection_updatefromdictionary(_dictionary *d)
{
    CollectionList list = collectionlist_fromdictionary(d);
    std::string base = native(path_uservekfolder());
    // Leaves before the folder is created, so a dictionary without usable collections has no
    // effect on disk.
    if (list.empty() || base.empty())
        return -1;
    std::error_code ec;
    fs::create_directories(base + "/collections", ec);
    for (const auto &c : list)
        collection_write(*c, base + "/collections");
    return 0;
}

long collection_getallnames(_atomarray **names, long sources)
{
    if (!names)
        return -1;
    *names = nullptr;
    for (const Source &s : collection_sources(sources))
        for (const std::string &name : collection_getnamesinvol(s)) {
            // The array is made at the first name, so finding none leaves *names null and gives
            // -1. A name present in several sources appears once for each.
            if (!*names)
                *names = atomarray_new(0, nullptr);
            atom a;
            atom_setsym(&a, gensym(name.c_str()));
            atomarray_appendatom(*names, &a);
        }
    return *names ? 0 : -1;
}

long unibrowser_search_collection_getall(_dictionary *d)
{
    if (!d)
        return -1;
    CollectionList factory = collection_getallinvol(collection_factorysource());
    // Each key is added only when there is something under it, so a reader must expect any of the
    // three to be absent.
    if (!factory.empty())
        dictionary_appendatomarray(d, gensym("factory"), (object *)to_array(factory));
    Source user;
    user.folder = collection_userfolder();
    CollectionList mine = collection_getallinvol(user);
    if (!mine.empty())
        dictionary_appendatomarray(d, gensym("collections"), (object *)to_array(mine));
    _atomarray *packages = atomarray_new(0, nullptr);
    atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
    for (const Source &s : collection_packagesources()) {
        CollectionList list = collection_getallinvol(s);
        if (list.empty())
            continue;
        // Each package is wrapped as a container named after it, so its collections have the same
        // form as nested ones: {"name": "synthpack", "type": "container", "contents": [...]}.
        _dictionary *p = dictionary_new();
        dictionary_appendstring(p, gensym("name"), s.package.c_str());
        dictionary_appendstring(p, gensym("type"), "container");
        dictionary_appendatomarray(p, gensym("contents"), (object *)to_array(list));
        atom a;
        atom_setobj(&a, p);
        atomarray_appendatom(packages, &a);
    }
    // The array is either handed to d or, when no package contributed, freed here.
    if (atomarray_getsize(packages))
        dictionary_appendatomarray(d, gensym("packages"), (object *)packages);
    else
        object_free(packages);
    return 0;
}
