/* The attribute value services and the recents with their preferences client. */
#pragma once

#include "ui/inspector/inspector.h"
#include "patcher/jpatcher_files.h"

namespace inspector {

void recents_init();
bool recent_has(object *first, symbol *name, bool boxattribute);

} // namespace inspector
