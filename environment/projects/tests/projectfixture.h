// The projects test program: the kernel started as the application does,
// the project class made, and the kernel's lookups asking the project of
// the current event (the application's wiring, without its windows).
#pragma once
#include "environment/projects/project.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

namespace projtest {

// The path id of an existing folder.
short folder_id(const std::string &native);
// A project file holding `json`, written as <folder>/<name>.vekproj.
void write_project(const vektest::TempFolder &tmp, const std::string &folder, const std::string &name,
                   const std::string &json);
// The dictionary's keys in order.
std::vector<std::string> keys(_dictionary *d);

// Opens an event context of the project for its lifetime.
class InProject {
public:
    explicit InProject(object *project) : ec_(eventcontext_begin(0, 0, 0, project)) {}
    ~InProject() { eventcontext_end(ec_); }

private:
    eventcontext *ec_;
};

} // namespace projtest
