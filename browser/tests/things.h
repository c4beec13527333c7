// The browser test program's kernel and its file database: a few dozen
// rows of _things (user files, a folder, an application, another project's
// file, factory and package files, reference pages, objects and snippets)
// that the searches run on.
#pragma once
#include "browser/search/search.h"

#include <string>
#include <vector>

namespace browsertest {

t_database *things();
// The snippet folder of the fixture (native).
std::string snippet_folder();
// The user's collections folder (native), made at start-up.
std::string user_collections();

// The _filename of each row of a search's "sqlresult", sorted.
std::vector<std::string> found(const char *text);

} // namespace browsertest
