// A browser model query as the browser window sends it, for the owner tests.
#pragma once
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace ownertest {

// The "filename" of each result of the model's query for the category in
// name space "box", in result order.
std::vector<std::string> results(object *model, const char *category, const char *text, _dictionary *extra);
// The labels of the owner's filter tabs, in order.
std::vector<std::string> tabs(object *owner);

} // namespace ownertest
