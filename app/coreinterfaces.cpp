/* The application's answers to the kernel's callback interfaces, and their
 * installation as the first step of start-up.
 *
 * Each implementation holds no state: an operation hands its arguments to
 * the function of the subsystem that serves it and returns its result.
 * Where that subsystem is not part of this build the operation answers as
 * the kernel's defaults do (nothing found, nothing done). The instances are
 * static and live until the process ends. */
#include "app/startup.h"
#include "app/vekobject/vekobj.h"
#include "patcher/headless_core.h"

namespace {

/* The core interface: the patcher layer's answers (prototypes, the object a
 * box wraps) and the kernel's defaults (posting, loading), plus the vek
 * object's overdrive unlock. */
class vekapp_vekcore_interface : public vekpatcher_headless_core {
public:
    long vek_unlockoverdrive(void *, long flag) override { return ::vek_unlockoverdrive(flag); }
};

vekapp_vekcore_interface s_core;

} // namespace

VEK_BEGIN_C

void register_vekcore_interface(void)
{
    vekcore_set_interface(&s_core);
}

VEK_END_C
