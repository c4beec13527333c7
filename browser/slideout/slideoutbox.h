/* What the slide-out's box classes share: each struct starts with its
 * _jbox and is its own object, made from a creation dictionary with the
 * box flags 67 (the box is its first inlet). */
#ifndef VEK_BROWSER_SLIDEOUT_SLIDEOUTBOX_H
#define VEK_BROWSER_SLIDEOUT_SLIDEOUTBOX_H
#include "kernel/attr.h"
#include "kernel/object.h"
#include "patcher/jbox.h"

/* A new box of the class, zeroed but for its box header, and its creation
 * dictionary in *d; null without a dictionary or when the box layer
 * refuses it. The caller sets its defaults, then calls slideoutbox_ready. */
inline void *slideoutbox_new(vekclass *c, long argc, atom *argv, _dictionary **d)
{
    *d = object_dictionaryarg(argc, argv);
    if (!*d)
        return nullptr;
    auto *b = (_jbox *)object_alloc(c);
    if (!b)
        return nullptr;
    if (jbox_new(b, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = (object *)b;
    return b;
}

/* The dictionary's attributes applied over the defaults, then what
 * `configure` reads of them done, then the box made ready. */
template <typename Configure> void slideoutbox_ready(void *x, _dictionary *d, Configure configure)
{
    attr_dictionary_process(x, d);
    configure();
    jbox_ready((_jbox *)x);
}
inline void slideoutbox_ready(void *x, _dictionary *d) { slideoutbox_ready(x, d, [] {}); }
#endif
