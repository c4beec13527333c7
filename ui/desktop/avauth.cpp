/* Audio-input permission: Linux asks none, so input is always authorised,
 * the question counts as asked, and a request is answered granted to its
 * client on the main thread, later, as a system's answer would come. */
#include "ui/desktop/desktop.h"
#include "kernel/noboxclass.h"
#include "kernel/time/defer.h"

namespace {

vekclass *s_class;

struct t_avauthchecker {
    object ob;
};

void *avauthchecker_new() { return object_alloc(s_class); }
void avauthchecker_free(t_avauthchecker *) {}

void answer(void *client, symbol *, long, atom *)
{
    object_method(client, VEK_SYM("audiocaptureauth"), (void *)(t_ptr_int)1);
}

} // namespace

VEK_BEGIN_C

void avauthchecker_init(void)
{
    if (s_class)
        return;
    s_class = class_new("avauthchecker", (method)avauthchecker_new, (method)avauthchecker_free,
                        sizeof(t_avauthchecker), nullptr, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_class);
}

long avauthchecker_hasaudioauthorization(void) { return 1; }

long avauthchecker_hasrequestedaudioauthorization(void) { return 1; }

void avauthchecker_requestaudioauthorization(object *client)
{
    if (client)
        defer_low(client, (method)answer, nullptr, 0, nullptr);
}

void avauthchecker_warnaudiocapturedenied(void) {}

VEK_END_C
