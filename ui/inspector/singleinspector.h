/* The single inspector ("singleinspector"): one object in a window of
 * its own (the preferences, the object defaults, the debug panel), which
 * keeps its place and its tab and filter on the object. */
#pragma once

#include "ui/inspector/inspector.h"

#include <map>
#include <vector>

namespace inspector {

struct inspector_window;

/* The single inspectors by their target. */
std::map<object *, inspector_window *> &singles();
/* The places of single inspectors closed, by their target. */
std::map<object *, std::vector<double>> &single_rects();
/* The class "singleinspector" (once). */
void singleinspector_class();

} // namespace inspector
