/* A test external in C++: the box class "vektestcpp", whose "int" method
 * formats through an output string stream, throws and catches an exception
 * of its own and posts the result. It links the shared C++ runtime, so a
 * program that carries the runtime in itself shows that both copies work
 * side by side in one process. */
#include "kernel/vek.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

struct vektestcpp {
    object ob;
};

vekclass *s_class;

struct odd_number : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string describe(t_atom_long n)
{
    static const std::map<int, std::string> names = {{0, "even"}, {1, "odd"}};
    std::ostringstream out;
    out << n << " is " << names.at((int)(n & 1));
    if (n & 1)
        throw odd_number(out.str());
    return out.str();
}

void *vektestcpp_new(symbol *, long, atom *)
{
    return object_alloc(s_class);
}

void vektestcpp_int(vektestcpp *x, t_atom_long n)
{
    try {
        object_post((object *)x, "%s", describe(n).c_str());
    } catch (const std::exception &e) {
        object_post((object *)x, "caught: %s", e.what());
    }
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("vektestcpp", (method)vektestcpp_new, nullptr, sizeof(vektestcpp), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)vektestcpp_int, "int", ATOM_LONG, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
