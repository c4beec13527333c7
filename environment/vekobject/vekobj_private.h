/* Shared by the sources of the vek object: the message tables each group
 * contributes, the reply helpers of its queries and small atom readers.
 * A table row names the selector, the handler and up to six argument
 * types; rows marked undocumented get the method attribute "undocumented". */
#ifndef VEK_ENVIRONMENT_VEKOBJ_PRIVATE_H
#define VEK_ENVIRONMENT_VEKOBJ_PRIVATE_H
#include "environment/vekobject/vekobj.h"
#include "kernel/files/searchpath.h"

struct vek_message {
    const char *name;
    method fn;
    short types[6];
    bool undocumented;
};

/* The shorthand of the message tables: a handler cast, the instance type
 * and the argument types of a row. */
#define M(fn) ((method)(fn))
namespace vekmsg {
using X = t_vekobj;
constexpr short L = ATOM_LONG, F = ATOM_FLOAT, Y = ATOM_SYM, G = ATOM_GIMME, C = ATOM_CANT;
constexpr short DL = ATOM_DEFLONG, DY = ATOM_DEFSYM, GB = ATOM_GIMMEBACK;
/* The handler of the messages that are accepted and ignored. */
void m_ignore(X *);
} // namespace vekmsg

/* Adds the rows of a table ended by a null name. */
void vek_addmessages(vekclass *c, const vek_message *rows);
/* Adds handlers of another subsystem's table (name, gimme handler). */
void vek_adopt(vekclass *c, const struct path_vekmessage *rows, bool undocumented);
/* Methods added while on carry the attribute "undocumented" 1, made on their
 * method object when it is first asked for (a sticky method setting). */
void vek_undocumented(vekclass *c, bool on);

/* The groups of the vocabulary. */
const vek_message *vek_settings_messages(void);    /* scheduler, queries, display, application */
const vek_message *vek_files_messages(void);       /* paths, tables, documents */
const vek_message *vek_services_messages(void);    /* remote server and developer switches */
const vek_message *vek_device_messages(void);      /* device documents */
const vek_message *vek_debug_messages(void);       /* the memory benchmark */
const vek_message *vek_interface_messages(void);   /* the headless part of the interface group */
void vek_files_adopt(vekclass *c);                 /* the tables of the file layer */
void vekobj_register_openprojecturl(vekclass *c);  /* "openprojecturl" */
/* The box class "vekurl", which "openprojecturl" downloads with. */
void vekurl_initclass(void);

/* Replies to a receiver symbol; nothing when it is unbound. */
void vek_reply(symbol *receiver, symbol *sel, long argc, const atom *argv);
void vek_reply_int(symbol *receiver, t_atom_long v);
void vek_reply_float(symbol *receiver, double v);
void vek_reply_selector(symbol *receiver, symbol *sel);

/* Receiver symbol of a query: its first atom when it is a symbol. */
symbol *vek_receiver(long argc, const atom *argv);
/* Runs the quit procedure now. */
void vek_quit_now(void);
/* The file layer's notice of a document freed (front-table upkeep). */
void vek_files_notify(t_vekobj *x, symbol *msg, void *sender, void *data);
#endif
