/* The preferences operations of the kernel's callback interfaces, answered
 * by the environment: code that reaches preferences through
 * interface_preferences_define and its relatives gets real attributes of
 * the vek object and the fixed font names. Installed while the class "vek"
 * is registered, after the application has installed its own interfaces,
 * so these answers hold in every program. */
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
#include "environment/preferences.h"
#include "environment/templates.h"
#include "kernel/appinterfaces.h"

namespace {

class environment_preferences : public interface_preferences {
public:
    symbol *preferences_getdefaultfontname() override { return ::preferences_getdefaultfontname(); }
    symbol *preferences_getsystemfontname() override { return ::preferences_getsystemfontname(); }
    double preferences_getdefaultfontsize() override { return ::preferences_getdefaultfontsize(); }
    long preferences_attr_gettemplate_enum(object *o, void *attribute, long *argc, atom **argv) override
    {
        return ::templates_getenum(o, attribute, argc, argv);
    }
    void *preferences_define(const char *name, const char *type, const char *label, const char *style,
                             const char *category, long attrflags, vek_generic_fn getter, vek_generic_fn setter,
                             long flags) override
    {
        return ::preferences_define(name, type, label, style, category, attrflags, (method)getter, (method)setter,
                                    flags);
    }
    void *preferences_defineoption(const char *name, const char *label, const char *category, char *storage,
                                   vek_generic_fn notify, long flags) override
    {
        return ::preferences_defineoption(name, label, category, storage, (preferences_notifier)(method)notify, flags);
    }
};

} // namespace

void preferences_installinterface()
{
    static environment_preferences s_interface;
    set_preferences_interface(&s_interface);
}
