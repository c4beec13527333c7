/* The parameter system's start-up step and shutdown, in their fixed order:
 * the symbols and code tables first (the class declarations read them),
 * then the rows registering the parameter data object and the "valueof"
 * attribute class at first use, the formatting object of custom units,
 * the settings' twins, the global parameter state with its host
 * colours, the hub, the update carriers, the parameter API box and the
 * snapshot classes; last the parameters interface, through which the
 * kernel sets up every parameter-capable class registered from then on
 * and the patcher layer finds its hubs and gives its top-level patchers
 * their snapshot lists.
 *
 * The standard number, float number and toggle boxes are this system's
 * own; their class set-up gives them the range their parameter starts
 * from, as other parameter-capable classes declare it themselves. */
#include "parameters/parameters.h"
#include "parameters/core/attrparam.h"
#include "parameters/core/paramapi.h"
#include "parameters/core/paramclass.h"
#include "parameters/core/paramminmax.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "parameters/core/sprintfbox.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/paramlisteners.h"
#include "parameters/mapping/parammap.h"
#include "parameters/snapshot/snapshotlist.h"
#include "parameters/global/paramglobal.h"
#include "kernel/appinterfaces.h"
#include "kernel/vek.h"

#include <cstring>

namespace {

/* How each standard box's range meets its parameter's. */
struct standardbox {
    const char *name;
    long kind;   /* the mappable kind: 1 Enum 0 and 1, 4 Int 0 to 127, 0 no prototype */
};
const standardbox kStandardBoxes[] = {{"toggle", 1}, {"number", 4}, {"flonum", 0}};

void standard_box_setup(vekclass *c)
{
    symbol *name = class_nameget(c);
    for (const standardbox &b : kStandardBoxes)
        if (name && !std::strcmp(name->name, b.name)) {
            param_mappable_info info = {};
            info.mappable_flags = b.kind;
            class_parameter_mappable(c, &info);
        }
}

class parameters_link : public interface_parameters {
public:
    object *parameter_get_hub_for_patcher(object *patcher, long create) override
    {
        return (object *)::parameter_get_hub_for_patcher(patcher, create);
    }
    long class_parameter_init(vekclass *c) override
    {
        t_vek_err err = ::class_parameter_init(c);
        standard_box_setup(c);
        return err;
    }
    long object_parameter_alloc(object *o) override { return ::object_parameter_alloc(o); }
    object *snapshotlist_setup(object *owner, symbol *name, symbol *origin, long typecount, symbol **types,
                               _dictionary *saved, char autosave) override
    {
        return (object *)::snapshotlist_setup(owner, name, origin, typecount, types, saved, autosave);
    }
    long snapshotlist_appendtodictionary(object *list, _dictionary *d) override
    {
        return ::snapshotlist_appendtodictionary((t_snapshotlist *)list, d);
    }
    void snapshotlist_rewriteorigin(object *list, symbol *origin) override
    {
        ::snapshotlist_rewriteorigin((t_snapshotlist *)list, origin);
    }
    long snapshotlist_initial_restore(object *list) override
    {
        return ::snapshotlist_initial_restore((t_snapshotlist *)list);
    }
    void snapshotlist_deleteallsnapshots(object *list) override
    {
        ::snapshotlist_deleteallsnapshots((t_snapshotlist *)list);
    }
    long snapshotlist_devalidate_snapshot(object *list) override
    {
        return ::snapshotlist_devalidate_snapshot((t_snapshotlist *)list);
    }
};

} // namespace

VEK_BEGIN_C

const t_class_deferred *parameter_deferred_rows(long *count)
{
    static const t_class_deferred rows[] = {
        {"nobox", "param_object", param_object_initclass},
        {"nobox", "attr_param", attr_param_initclass},
    };
    if (count)
        *count = (long)(sizeof rows / sizeof rows[0]);
    return rows;
}

void parameter_init(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    parameter_symbol_init();
    parameter_symtab_init();
    parameter_utils_init();
    long rows = 0;
    const t_class_deferred *row = parameter_deferred_rows(&rows);
    class_defer(row, rows);
    sprintf_initclass();
    attr_param_init();
    param_global_init();
    param_hub_init();
    param_timing_init();
    parameter_api_init();
    snapshotlist_initclass();
    parameter_map_init();
    parameter_jsutils_init();
    static parameters_link link;
    set_parameters_interface(&link);
}

void parameter_free(void) { param_global_shutdown(); }

VEK_END_C
