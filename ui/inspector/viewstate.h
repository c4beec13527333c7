/* The view state kept under "inspectorstate", and the open sections of
 * each view merged into the inspector's disclosure dictionary. */
#pragma once

#include "ui/inspector/inspector.h"

namespace inspector {

_dictionary *jinspector_getcachestate(t_jinspector *x);
void jinspector_restorecachestate(t_jinspector *x, _dictionary *d);
void jinspector_updatedisclosurestates(t_jinspector *x);
void jinspector_restoredisclosurestates(t_jinspector *x);
void jinspector_mergedisclosurestates(t_jinspector *x, _dictionary *gathered);

} // namespace inspector
