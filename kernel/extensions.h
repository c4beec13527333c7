/* Class extensions. The layer that makes a class defines its extension
 * point; a layer above files its adders on that point from its
 * registration step (the start-up list runs those steps in its order,
 * before the classes are made), and the class's own step runs them in
 * filing order, right after the class is made and before it is
 * registered, each one traced as it runs. A point the compiler does not
 * know does not build. Extensions filed by class name
 * (register_class_registration_hook, for a class an external makes) run
 * after a point's own. */
#ifndef VEK_KERNEL_EXTENSIONS_H
#define VEK_KERNEL_EXTENSIONS_H
#include "kernel/external.h"

VEK_BEGIN_C
typedef struct vek_class_extensions {
    const char *classname;
} vek_class_extensions;

/* Files an adder on a point; the label names it in the trace. */
VEK_API void class_extend(const vek_class_extensions *point, const char *label, vek_class_registration_hook add);
/* The class's own step: the point's adders, then those filed by its name. */
VEK_API void class_extensions_run(const vek_class_extensions *point, vekclass *c);
/* Once, at the end of start-up: an error for each filed extension, by
 * point or by name, that no class took; their count (0 on later calls). */
VEK_API long class_extensions_report(void);

/* The kernel's points: "#N", and "vek" (made by the environment layer,
 * extended by every layer from the patcher up). */
VEK_API extern const vek_class_extensions vek_qnew_extensions;
VEK_API extern const vek_class_extensions vek_vek_extensions;
VEK_END_C
#endif
