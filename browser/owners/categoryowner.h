/* The file browser's category owners: one nobox class a category (images,
 * audio files, objects, ...), found through a registry by category key and
 * class name space, each answering the direct-call messages through which
 * the browser model and the browser window query and present its items.
 *
 * SQL texts never hold a value: "basequery" and "query" hand over a
 * categoryowner_sql, the owner's text with "?" placeholders and the values
 * bound to them in placeholder order, which stays valid until the owner's
 * next call of the same kind. Every outside text (file names, paths) that
 * joins a details text is escaped for markup first. Main thread only. */
#ifndef VEK_BROWSER_OWNERS_CATEGORYOWNER_H
#define VEK_BROWSER_OWNERS_CATEGORYOWNER_H
#include "browser/search/search.h"
#include "kernel/vek.h"

#include <string>
#include <vector>

/* An owner's SQL text and its bound values. */
struct categoryowner_sql {
    std::string text;
    unibrowser::Values values;
};

namespace unibrowser {

/* " AND ( COLUMN LIKE ? ESCAPE '\' OR COLUMN LIKE ? ESCAPE '\' ) " with
 * the search text's LIKE-escaped "TEXT%" and "%TEXT%" in values; "" for a
 * null or empty text. */
std::string categoryowner_searchclause(symbol *text, const char *column, Values &values);
/* The clause that leaves out built-in content (no values). */
const char *categoryowner_factoryclause();
/* The collections the file belongs to appended to names, each once. */
void categoryowner_membertest(symbol *filename, std::vector<symbol *> &names);
/* The membership dictionary of a collection, null when not in the table. */
_dictionary *categoryowner_collection(symbol *name);
/* Drops the membership table; the next lookup or setup builds it anew. */
void categoryowner_dropcollections();

/* A filter's details dictionary: one the model emptied from its last
 * results when there is one, else a new one. The model hands emptied
 * ones back while it rebuilds and frees those left when it is done. */
_dictionary *categoryowner_details();
void categoryowner_keepdetails(_dictionary *d);
void categoryowner_freedetails();

/* The play button an owner hands to a results row ("createpreviewcomponent"
 * asks the browser "makeplaybutton" (owner, out component) for one) and
 * drives while its file plays. A button going away is forgotten by every
 * owner that held it. */
class PreviewButton {
public:
    virtual void setProgress(double p) = 0;
    virtual void reset() = 0;

protected:
    PreviewButton() = default;
    ~PreviewButton();
};

} // namespace unibrowser

VEK_BEGIN_C
/* Registers the fifteen owner classes and their preferences. Start-up step. */
VEK_API void browsercategories_initclass(void);
/* The owner for the pair, made on first use; null (also in *out) when no
 * class is registered under the key. */
VEK_API object *categoryowner_lookup(symbol *key, symbol *name_space, object **out);
VEK_API void categoryowner_setupcollections(void);
/* The registered category keys, at most max of them, into keys; how many. */
VEK_API long categoryowner_keys(symbol **keys, long max);
/* True when the first name is byte-wise less than or equal to the second. */
VEK_API long categoryowner_symsort(void *a, void *b);
/* The text's description between "##" and " ##" (or the next "##"), at
 * most 510 characters, as the string "description". */
VEK_API void categoryowner_append_description(const char *text, _dictionary *d);
/* The `vek` object's "exportobjects" (optional symbol): does nothing, answers 0. */
VEK_API long vek_exportobjects(object *vek, symbol *s);
/* The process-wide built-in content option of the image owner. */
VEK_API char *imagesbrowser_factorycontent(void);
VEK_END_C
#endif
