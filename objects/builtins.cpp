/* Helpers of the second set of built-in classes (declared in builtins.h).
 * Nothing here keeps state. */
#include "objects/builtins.h"

#include <climits>
#include <cmath>
#include <string>

namespace vekobj {

void method_label(vekclass *c, const char *sel, const char *label)
{
    object *m = class_getmethod_object(c, gensym(sel));
    if (!m)
        return;
    std::string quoted = std::string("\"") + label + "\"";
    object_addattr_parse(m, "label", VEK_SYM("symbol"), 0, quoted.c_str());
}

t_atom_long trunc_long(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return LONG_MAX;
    if (v <= -9223372036854775808.0)
        return LONG_MIN;
    return (t_atom_long)v;
}

} // namespace vekobj
