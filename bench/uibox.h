// The user-interface box class of the benchmarks that build patchers: the
// box is its own object, with one inlet and one outlet, and ignores what
// it receives. Registered once in "box" under the name given.
#ifndef VEK_BENCH_UIBOX_H
#define VEK_BENCH_UIBOX_H

#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vekbench {

struct uibox {
    _jbox box;
};

inline vekclass *&uibox_class()
{
    static vekclass *c = nullptr;
    return c;
}

inline void *uibox_new(symbol *, long argc, atom *argv)
{
    uibox *x = (uibox *)object_alloc(uibox_class());
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

inline void uibox_free(uibox *x) { jbox_free(&x->box); }
inline void uibox_anything(uibox *, symbol *, long, atom *) {}

inline void uibox_register(const char *name)
{
    if (uibox_class())
        return;
    vekclass *c = class_new(name, (method)uibox_new, (method)uibox_free, sizeof(uibox), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)uibox_anything, "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    uibox_class() = c;
}

/* n benchmark boxes of 50 by 20 added to the patcher in rows of columns,
 * dx and dy apart, in order into boxes. */
inline void uibox_grid(_jpatcher *p, long n, long columns, double dx, double dy, std::vector<_jbox *> &boxes)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym("benchbox"));
    for (long i = 0; i < n; i++) {
        atom r[4];
        atom_setfloat(r, (double)(i % columns) * dx), atom_setfloat(r + 1, (double)(i / columns) * dy);
        atom_setfloat(r + 2, 50), atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        atom a, res;
        atom_setobj(&a, d);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
        boxes.push_back((_jbox *)atom_getobj(&res));
    }
    object_free(d);
}

/* The editor's kernel with a temporary support folder (removed when the
 * program ends) and the box class registered as "benchbox", once. */
inline void editor_start(const char *name)
{
    struct scratch {
        std::string folder;
        ~scratch()
        {
            std::error_code ignored;
            if (!folder.empty())
                std::filesystem::remove_all(folder, ignored);
        }
    };
    static scratch s;
    if (!s.folder.empty() || uibox_class())
        return;
    std::string pattern = std::string("/tmp/vekbench-") + name + "-XXXXXX";
    if (mkdtemp(pattern.data())) {
        s.folder = pattern;
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    }
    vektest::start(VEK_TARGET_EDITOR);
    uibox_register("benchbox");
}

} // namespace vekbench

#endif
