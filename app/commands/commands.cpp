/* Installs the application's commands (a start-up step before the "vek"
 * class is made): the "vek" object's menu messages and the patcher view's
 * document commands, when the "vek" class is registered (the view class is
 * made then too, so both exist together), and the menu sink of the file
 * lists. */
#include "app/commands/commands.h"
#include "kernel/extensions.h"
#include "app/commands/commands_private.h"
#include "ui/patcherview/patcherview.h"

void commands_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "app/commands: vek messages", [](vekclass *c) {
        commands_add_vek_messages(c);
        commands_add_trace_messages(c);
        commands_add_engine_messages(c);
        commands_init();
    });
    commands_install_menusink();
}

void commands_addmessages(vekclass *c, const commands_message *rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        class_addmethod(c, rows[i].fn, rows[i].name, rows[i].type, 0);
}

VEK_BEGIN_C

void commands_init(void)
{
    static bool done = false;
    if (done)
        return;
    patcherview_initclass();
    vekclass *view = class_findbyname(VEK_SYM("nobox"), VEK_SYM("patcherview"));
    if (!view)
        return;
    commands_add_view_messages(view);
    done = true;
}

VEK_END_C
