/* The core callback interface of a program that runs patchers without the
 * application: the kernel's defaults, plus what the patcher layer answers
 * itself (the object a box wraps, class prototypes and the defaults copied
 * into a new object's dictionary). A program that wants its own operations
 * (a console of its own, say) derives from it and installs it before the
 * kernel starts; otherwise the patcher layer installs one at start-up. */
#ifndef VEK_PATCHER_HEADLESS_CORE_H
#define VEK_PATCHER_HEADLESS_CORE_H
#include "kernel/interfaces.h"

class vekpatcher_headless_core : public vekcore_default_interface {
public:
    object *jbox_get_object(object *box) override;
    long class_buildprototype(vekclass *c) override;
    _dictionary *class_cloneprototype(vekclass *c) override;
    long dictionary_copyunique_defaults(_dictionary *d, vekclass *c) override;
    /* the style layer's, through the kernel's style interface */
    long attribute_isstyleattr(object *attribute) override;
    long class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags) override;
    void object_dynamiccolor_postprocess(object *o, _dictionary *d) override;
    /* every watched cord repaints when tracing is switched */
    void wiretap_redraw() override;
};
#endif
