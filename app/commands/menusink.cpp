/* The menu sink of the application's file lists, filled with the command
 * model's own calls (ui/menus/jmenu.h): the lists reach the menus through
 * it alone, so tests can install a recording sink in its place. */
#include "app/commands/commands.h"
#include "app/commands/commands_private.h"
#include "ui/menus/jmenu.h"

namespace {

t_atom_long sink_addenum(void *menu, void *command, const char *text)
{
    return jmenu_addenum((t_jmenu *)menu, (_jcommand *)command, text);
}
void sink_clear(void *menu, void *command) { jmenu_clearenums((t_jmenu *)menu, (_jcommand *)command); }
void *sink_newfoldermenu(symbol *id, symbol *label)
{
    if (t_jmenu *old = jmenu_lookup(id))
        object_free(old);
    return jmenu_new(id, label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                     JMENU_GENERATED | JMENU_FOLDERSUBMENU, 0, nullptr);
}
long sink_itemcount(void *menu) { return (long)((t_jmenu *)menu)->items->size(); }
void sink_addsubmenu(void *menu, void *submenu, void *command)
{
    jmenu_addsubmenu((t_jmenu *)menu, (t_jmenu *)submenu, (_jcommand *)command);
}
void sink_free(void *menu) { object_free(menu); }
void sink_invalidate(void *command) { jmenu_command_invalidate(((_jcommand *)command)->name, nullptr, nullptr); }
void *sink_lookup(symbol *name) { return jcommand_lookup(name); }
symbol *sink_name(void *command) { return ((_jcommand *)command)->name; }

const t_jmenu_sink kSink = {sink_addenum, sink_clear,      sink_newfoldermenu, sink_itemcount,
                            sink_addsubmenu, sink_free,    sink_invalidate,    sink_lookup,
                            sink_name,    jmenu_updatesinhibited};

} // namespace

void commands_install_menusink(void) { jmenu_setsink(&kSink); }
