/* The web view box "jweb" (see jweb.cpp) and its registration, which also
 * starts the web engine. */
#ifndef VEK_WEB_CLIENT_JWEB_H
#define VEK_WEB_CLIENT_JWEB_H
#include "kernel/vek.h"

#include <vector>

class CefComponent;

VEK_BEGIN_C
VEK_API void cweb_initclass(void);
VEK_END_C

/* The components a jweb box shows its page in, one per view. */
std::vector<CefComponent *> cweb_components(object *box);

#endif
