/* The patcher layer's umbrella header and its start-up steps. */
#ifndef VEK_PATCHER_VEKPATCHER_H
#define VEK_PATCHER_VEKPATCHER_H
#include "kernel/class.h"
#include "patcher/accessors.h"
#include "patcher/attrdefaults.h"
#include "patcher/jbox.h"
#include "patcher/jinout.h"
#include "patcher/jnewobj.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/jrgba.h"
#include "patcher/textfield.h"

VEK_BEGIN_C
/* Start-up steps; each runs once. A program whose kernel starts without
 * the application gets all of them from the kernel's last start-up step. */
/* Start-up steps: the layer's class-registration hooks and builders, filed
 * before the kernel makes "#N"; and, in a program without the application's
 * own steps, the layer's classes once the kernel has started. */
VEK_API void vek_patcher_register(void);
VEK_API void vek_patcher_start(void);
VEK_API void vek_patcher_early_init(void);
VEK_API void vek_patcher_init(void);
VEK_API void vek_patcher_internals_init(void);
VEK_API void vek_patcher_editor_init(void);       /* the object box and the text field */
VEK_API void qnew_register_vekpatcher(vekclass *c);
/* The box classes the steps file to be registered at their first use: the
 * standard-box wrapper (internals), the inlet and outlet boxes (editor). */
VEK_API const t_class_deferred *vek_patcher_rows(long *count);
VEK_END_C
#endif
