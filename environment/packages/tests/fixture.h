// The packages test program's home: before the kernel starts, the user's
// package folder and the shared one hold the packages an earlier session
// left (one refused for its platform, one for its architecture, copies of
// one name in two roots, a package extending a built-in one, one the state
// file disables), each with start-up items, so the start-up scans and
// loads them as it does for a user.
#pragma once
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace pkgtest {

std::string user_packages();    // ".../Documents/Vek 8/Packages"
std::string shared_packages();  // ".../shared/Vek 8/Packages"
std::string settings_folder();  // the preferences folder

// Writes a file, making its folders.
void write(const std::string &path, const std::string &text);
bool exists(const std::string &path);
std::string read(const std::string &path);

// A zip archive of (entry name, contents) pairs; a name ending in "/" is a
// folder.
void make_zip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries);

// The names of the top-level patchers open now, in order.
std::vector<std::string> open_patchers();

// The console lines posted while the start-up items ran.
std::vector<std::string> &startup_lines();

// The folder's path id, 0 when it has none.
short folder_id(const std::string &native);
// Whether the folder is on the search path's folder list.
bool on_searchpath(const std::string &native);

} // namespace pkgtest
