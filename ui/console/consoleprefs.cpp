/* The console's preferences on the kernel object: the queue and chunk
 * sizes, whose setters refuse values below their minimum with -1 and leave
 * the setting as it was. */
#include "ui/console/vekwindow.h"

#include "environment/preferences.h"

namespace {

// Publishes the console's queue size and dequeue chunk size as preferences, each with a getter and
// a setter. The getters copy the current value into an atom through get_long. The setters pass the
// first atom to the console's own functions and return their result, or VEK_ERR_GENERIC when no
// atom is given.
t_vek_err get_long(long value, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*argv, value);
    return VEK_ERR_NONE;
}

t_vek_err queuesize_get(void *, void *, long *argc, atom **argv) { return get_long(s_vekwindow_queuesize, argc, argv); }
t_vek_err queuesize_set(void *, void *, long argc, atom *argv)
{
    return argc ? vekwindow_setqueuesize((long)atom_getlong(argv)) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err dequeuesize_get(void *, void *, long *argc, atom **argv)
{
    return get_long(s_vekwindow_dequeuechunksize, argc, argv);
}
t_vek_err dequeuesize_set(void *, void *, long argc, atom *argv)
{
    return argc ? vekwindow_setdequeuesize((long)atom_getlong(argv)) : (t_vek_err)VEK_ERR_GENERIC;
}

} // namespace

void vekwindow_defineprefs()
{
    static bool defined = false;
    if (defined || !preferences_class())
        return;
    // The flag is set only once the preferences class exists, so a call made too early does
    // nothing and a later one can still define both.
    defined = true;
    preferences_define("vekwindow_dequeuesize", "long", "Vek Console Dequeue Chunk Size", nullptr, "Console", 0,
                       (method)dequeuesize_get, (method)dequeuesize_set, 0);
    preferences_define("vekwindow_queuesize", "long", "Vek Console Queue Size", nullptr, "Console", 0,
                       (method)queuesize_get, (method)queuesize_set, 0);
}
