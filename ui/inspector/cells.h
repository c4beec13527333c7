/* The cell components of the inspector's data view. */
#pragma once

#include "ui/dataview/jdataview.h"

namespace inspector {

void cells_install(t_jdataview *dv);

} // namespace inspector
