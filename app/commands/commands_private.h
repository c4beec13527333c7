/* What the files of app/commands/ share; not for other areas. */
#ifndef VEK_APP_COMMANDS_COMMANDS_PRIVATE_H
#define VEK_APP_COMMANDS_COMMANDS_PRIVATE_H
#include "kernel/vek.h"

#include <cstddef>

/* documents.cpp */
void commands_listexamples(void *menu, void *command);
void commands_listextras(void *menu, void *command);
void commands_listextras_packages(void *menu, void *command);
void commands_opentemplate(const char *name, short path);
void commands_openexample(const char *name, short path);
/* Drops the lists' tables and the remembered examples folder (tests). */
void commands_forgetlists(void);

/* One message of a table: its name, function and argument type (ATOM_CANT,
 * ATOM_GIMME, ATOM_GIMMEBACK, ATOM_LONG for one long, or ATOM_NOTHING for
 * none: such a message can also be sent from a patcher). */
struct commands_message {
    const char *name;
    method fn;
    short type;
};
void commands_addmessages(vekclass *c, const commands_message *rows, size_t count);
template <size_t N> void commands_addmessages(vekclass *c, const commands_message (&rows)[N])
{
    commands_addmessages(c, rows, N);
}

/* about.cpp: the vek object's "about". */
void commands_about(object *vek);

/* menusink.cpp: points the file lists at the command model's menus. */
void commands_install_menusink(void);

/* vekcommands.cpp, viewcommands.cpp, tracing.cpp: the message tables. */
void commands_add_vek_messages(vekclass *c);
void commands_add_view_messages(vekclass *c);
void commands_add_trace_messages(vekclass *c);
void commands_add_engine_messages(vekclass *c);
#endif
