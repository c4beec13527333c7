/* The desktop clipboard over X11 selections. */
#pragma once
#include "kernel/vek.h"

VEK_BEGIN_C
/* Start-up step: becomes the system clipboard's backend where there is a
 * display. */
VEK_API void systemclip_juce_install(void);
VEK_END_C
