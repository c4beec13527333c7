// The environment test program's start-up: before the kernel starts, the
// program's temporary home gets the files a user's earlier run left (a
// preferences file with retired and unknown keys, simple preferences, a
// history, remembered dialog folders, an installed translation and the
// choice of it), so that the start-up reads them as it does for a user.
#pragma once
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace envtest {

// The native folders of the home the start-up read.
std::string settings_folder();     // ".../Orbel/Vek 8/Settings"
std::string translations_folder(); // ".../Vek 8/Translations" in the shared folder
// A folder that existed before start-up and was remembered for 'TXT '.
std::string remembered_folder();
// A folder on the saved search path holding "extras" and "help".
std::string library_folder();

// The texts posted while the kernel started.
std::vector<std::string> &startup_posts();

// The preferences' client codes heard since start-up (1 loaded, 2 saved).
std::vector<long> &client_codes();
long saves_heard();

// Runs main-thread passes until no queue element is pending.
void run_pending();

// The preferences folder's path id.
short prefs_folder();

} // namespace envtest
