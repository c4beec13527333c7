/* Making a box object from its dictionary argument, as user-interface box
 * classes do in their "new" function. */
#pragma once
#include "kernel/attr.h"
#include "kernel/object.h"
#include "patcher/jbox.h"

/* A new box object of class c (a struct beginning with its _jbox "box"):
 * its fields set by init, then the box made with the flags, then the
 * dictionary's attributes applied; null without a dictionary or memory. */
template <typename T, typename Init> T *jbox_make(vekclass *c, long argc, atom *argv, long flags, Init init)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (T *)object_alloc(c);
    if (!x)
        return nullptr;
    init(x);
    if (jbox_new(&x->box, flags, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}
