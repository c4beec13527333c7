/* What the owner classes share inside the owners folder: the record every
 * owner begins with, the registry's constructor table and the collection
 * tab machinery. Not for use outside browser/owners. */
#ifndef VEK_BROWSER_OWNERS_OWNER_INTERNAL_H
#define VEK_BROWSER_OWNERS_OWNER_INTERNAL_H
#include "browser/owners/categoryowner.h"
#include "browser/collections/collection.h"

#include <string>
#include <vector>

struct _jbox;
struct _jpatcher;

namespace unibrowser {

/* The attributes every owner may have, then the state of the owners with
 * collection tabs and the built-in content option. */
struct t_categoryowner {
    object ob;
    t_atom_long rowheight;
    t_atom_long detailsheight;
    symbol *label;
    symbol *description;
    symbol *omnistring;
    symbol *prefix;
    symbol *results_classname;
    char done;
    char closed;
    char pending;
    char factory; /* built-in content shown */
    char multiselect;
    symbol *kind;
    std::vector<symbol *> *lists[2]; /* collections without, with built-in content */
    object *browser;
    _jbox *radio;
    _jbox *comment;
    object *watchers[2]; /* whether the radio group and the comment were freed with their patcher */
    categoryowner_sql *sql;
    std::string *text; /* the last display name or details text */
};

typedef object *(*owner_constructor)(symbol *key, symbol *name_space);

void categoryowner_register(symbol *key, owner_constructor make);
/* Sorted as categoryowner_symsort orders them. */
void categoryowner_sortnames(std::vector<symbol *> &names);
/* True unless the criteria's "category" names a collection that does not
 * hold the file (a collection missing from the table holds nothing). */
bool categoryowner_admits(_dictionary *extra, const char *filename);
/* {"tabs": [{"label": "All"}, {"label": NAME}...], "defaultvalue": 0}. */
_dictionary *categoryowner_tabs(const std::vector<symbol *> &names);
/* The empty dictionary for tab 0 (or one out of range), else "@category NAME". */
_dictionary *categoryowner_tabcriteria(const std::vector<symbol *> &names, long tab);
/* The common attributes as offset attributes of c. */
void categoryowner_addattrs(vekclass *c);

/* The text escaped for markup. */
std::string categoryowner_escaped(const char *text);
/* printf into a string. */
std::string categoryowner_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* The option's radio group and its label in the patcher the first time (the
 * group at r + (dx, dy), width 24, height h; the label 19 further right,
 * width 115), both linked to "toolbar_enabled_off", the owner attached to
 * the group; then "set" with value. */
void categoryowner_optionboxes(t_categoryowner *x, _jpatcher *patcher, const _rect *r, double dx, double dy,
                               double h, const char *label, long value);
/* Frees the option boxes, only forgetting those freed with their patcher. */
void categoryowner_freeoptionboxes(t_categoryowner *x);
/* The first value of a box's object ("getvalueof"), 0 without one. */
long categoryowner_boxvalue(void *o);

void imageowner_register();
void audioowner_register();
/* The duration slider's position (0 at the top, 127 at the bottom) in
 * milliseconds; a negative position gives 2 to the 52nd. */
double audio_duration(long position);
void videoowner_register();
void objectsowner_register();

/* ---- shared by the snippet, collections, package and language owners ---- */
/* Registers the member of the family of that class name whose source is
 * one of these: false for another name. */
bool categoryowner_registermember(const char *classname);
void snippetowner_register();
void collectionsowner_register();
bool packageowner_register(const char *classname);
bool languageowner_register(const char *classname);
/* The results class kept in the simple preferences under pref, "photogrid"
 * without; and keeping x's there. */
symbol *categoryowner_resultsclass(const char *pref);
void categoryowner_saveresultsclass(t_categoryowner *x, const char *pref);
/* The collection lists (lists[1] may be null) after a base pass (flag 1:
 * done, shown, sorted) or before one (0: emptied when done). */
void categoryowner_finalizelists(t_categoryowner *x, long flag);
/* "close": no longer shown; a collection change waiting empties the lists. */
void categoryowner_closelists(t_categoryowner *x);
/* A change of the collection called name: the membership table rebuilt and
 * the lists emptied now, or at "close" while a browser shows them. */
void categoryowner_collectionschanged(t_categoryowner *x, const char *who, symbol *name, symbol *msg);
/* "<b>NAME</b> ", then "(W x H)" from the metadata's "dimensions" and
 * "<br />PATH" from its "path", outside texts escaped; x's own text. */
void categoryowner_namedetails(t_categoryowner *x, _dictionary *result, const char **text, char *mustfree);
/* The drag name of the browser's row: "PATH/FILENAME" when its metadata has
 * a non-empty "path", else filename. */
symbol *categoryowner_fullpath(object *browser, long row, symbol *filename);
/* Whether an owner's own row of that name answers the search text: no
 * text, a name beginning with it, or, for a text of three bytes or more, one
 * holding it anywhere; case counts. */
bool categoryowner_selfmatch(const char *name, symbol *text);
/* The file lists and queries of the user's and the packages' collections,
 * each name once (from the first source listing it), in source order;
 * they lie in lists. */
void categoryowner_eachcollection(std::vector<CollectionList> &lists, std::vector<const Collection *> &found);

} // namespace unibrowser
#endif
