/* Collections: named sets of files the file browser shows as one entry and
 * a search can be limited to. A file list holds file names, a query the
 * pieces of a search text, a container other collections (members are
 * named by path, "Tutorials/Audio"; containers themselves are not listed).
 *
 * They come from three sources, always in this order: the user's
 * "collections" folder (one "NAME.vekcoll" JSON file each, the only ones
 * ever written, renamed or deleted), the factory list "factory_content.json"
 * of the "interfaces" folder, and each package's "collections" folder.
 * Nothing is cached: every call reads the files again. A file that cannot
 * be read as JSON is named once (per process) and skipped. Names that
 * would reach outside the user's folder are refused with an error and
 * nothing is written or deleted for them. Files are replaced atomically.
 * The collection manager, bound to "##collectionmanager##", tells its
 * clients "modified" after a write and "delete" after a deletion, with the
 * name's symbol as data. Main thread only. */
#ifndef VEK_BROWSER_COLLECTIONS_COLLECTION_H
#define VEK_BROWSER_COLLECTIONS_COLLECTION_H
#include "kernel/vek.h"

#include <memory>
#include <string>
#include <vector>

namespace unibrowser {

enum CollectionType { kUntyped = 0, kContainer = 1, kFileList = 2, kQuery = 4 };
enum CollectionSources { kUserSource = 1, kFactorySource = 2, kPackageSource = 4 };

struct Collection;
using CollectionPtr = std::unique_ptr<Collection>;
using CollectionList = std::vector<CollectionPtr>;

/* An entry: a text (file name or search piece), a nested collection (in a
 * container), or nothing (a container member that describes none). */
struct Entry {
    std::string text;
    CollectionPtr nested;
};

struct Collection {
    std::string name; /* never empty */
    int type = kUntyped;
    std::vector<Entry> contents;
};

/* Where collections are read: a folder of ".vekcoll" files, or one list
 * file (listfile not empty). */
struct Source {
    std::string folder;
    std::string listfile;
    std::string package; /* the package's name, for package folders */
};

const char *collection_typename(int type);
int collection_typefromname(const char *name);
/* Null for an empty name. */
CollectionPtr collection_new(const std::string &name, int type);
/* Null unless the dictionary has "name" and "contents". */
CollectionPtr collection_fromdictionary(_dictionary *d);
/* The collection dictionary {"name", "type", "contents"} as JSON text. */
std::string collection_tojson(const Collection &c);
/* The entries' texts joined by separator. */
std::string collection_text(const Collection &c, const char *separator);
/* The list of a {"collections": [...]} dictionary; empty without any. */
CollectionList collectionlist_fromdictionary(_dictionary *d);
/* By name, nested names searched through containers; null when missing. */
const Collection *collectionlist_getnamed(const CollectionList &list, const std::string &name);
/* Names of all file lists and queries, nested ones by path. */
std::vector<std::string> collectionlist_getnames(const CollectionList &list);

/* The sources: the user folder ("" when there is none), the factory list,
 * the package folders in package order. */
std::string collection_userfolder();
Source collection_factorysource();
std::vector<Source> collection_packagesources();
/* The package folder of that name as a source (folder "" when missing). */
Source collection_packagesource(const char *package);

std::vector<std::string> collection_getnamesinvol(const Source &s);
/* A file list or query from a list file, any collection from a folder. */
CollectionPtr collection_getnamedinvol(const Source &s, const std::string &name);
CollectionList collection_getallinvol(const Source &s);
/* The sources of the bits in that order. */
std::vector<Source> collection_sources(long sources);
/* The first source listing the name answers, even when reading fails. */
CollectionPtr collection_findnamed(const std::string &name, long sources);

/* Writes a file list or query as NAME.vekcoll into folder and announces
 * "modified": 0; -1 (nothing written, nothing announced) for another
 * type, a refused name or a failed write. */
long collection_write(const Collection &c, const std::string &folder);
/* DECISIONS-style check of a name used for a file of the user folder:
 * false, with an error naming it, for an empty name, "." or "..", or one
 * holding a separator. */
bool collection_name_ok(const std::string &name);

} // namespace unibrowser

VEK_BEGIN_C
/* Registers the manager class, makes the manager and binds it. Start-up step. */
VEK_API void collection_initclass(void);
VEK_API object *collection_getmanager(void);
VEK_API long collection_deletenamed(symbol *name);
VEK_API long collection_renamenamed(symbol *oldname, symbol *newname);
VEK_API long collection_updatefromdictionary(_dictionary *d);
/* 0 with a new array of name symbols in *names, -1 and null when none. */
VEK_API long collection_getallnames(_atomarray **names, long sources);
/* "factory", "collections" and "packages"; 0. */
VEK_API long unibrowser_search_collection_getall(_dictionary *d);
VEK_END_C
#endif
