/* Completion of the word being typed into a search field. The field hands
 * over a comma-separated text: the pieces already completed, then the word.
 * Mode 0 completes file names, 1 tags, 2 collection names; file names and
 * tags are found among the files the whole text's search finds. */
#ifndef VEK_BROWSER_SEARCH_COMPLETE_H
#define VEK_BROWSER_SEARCH_COMPLETE_H
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace unibrowser {
/* The names that match a word: every name for an empty word, else those
 * whose lowercased form begins with it or holds a blank followed by it. */
std::vector<std::string> searchcollectionnames(const std::vector<std::string> &names, const std::string &word);
} // namespace unibrowser

VEK_BEGIN_C
/* Fills "sqlresult": 0 for file names and tags, 1 for collection names, -1
 * (result untouched) for no text, no tokens, another mode or no rows. */
VEK_API long unibrowser_search_autocomplete_dosearch(long mode, const char *text, _dictionary *result);
VEK_API long unibrowser_search_autocomplete_collections(const char *word, _dictionary *result);
VEK_END_C
#endif
