/* The commands of the inspector windows and their enablers. */
#pragma once

#include "ui/inspector/inspector.h"

namespace inspector {

/* The global and drawer inspectors' commands. */
void add_controller_commands(vekclass *c);
/* A single inspector's commands (some forwarded to its target). */
void add_single_commands(vekclass *c);

} // namespace inspector
