// Console test fixtures (see consolefixture.h).
#include "ui/console/tests/consolefixture.h"

#include "objects/objects.h"
#include "objects/vekpcre.h"
#include "tests/support/kernel.h"
#include "tests/support/queues.h"
#include "ui/console/consolecore.h"

namespace ctest {

namespace {

// Starts a kernel with the console on top and supplies the objects the console tests post from and
// listen with. setup registers both classes; poster and client then make instances of them, so
// neither may be called before the kernel has started. The remaining helpers act on the one
// console model, s_vekwindow_instance, which the tests share, and reset empties it between them.
vekclass *s_poster_class, *s_client_class;

void poster_postname(Poster *x, symbol **name) { *name = x->name; }
void poster_info(Poster *x, object **standin, t_atom_long *badge)
{
    if (x->standin)
        *standin = x->standin;
    *badge = x->badge;
}
void client_notify(Client *x, symbol *, symbol *msg, void *, void *data)
{
    // The data pointer is kept as a plain number, so tests can compare it without following it.
    x->heard->emplace_back(msg->name, (t_ptr_int)data);
}
void client_free(Client *x) { delete x->heard; }

void setup()
{
    // Static, so the interface object is still there after setup returns.
    static vekconsole_core core;
    vekcore_set_interface(&core);
    qnew_init();
    vek_internals_init();
    vekpcre_init();
    s_poster_class = class_new("ctpost", nullptr, nullptr, sizeof(Poster), nullptr, 0L);
    class_addmethod(s_poster_class, (method)poster_postname, "postname", ATOM_CANT, 0L);
    class_addmethod(s_poster_class, (method)poster_info, "info", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_poster_class);
    s_client_class = class_new("ctclient", nullptr, (method)client_free, sizeof(Client), nullptr, 0L);
    class_addmethod(s_client_class, (method)client_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_client_class);
    vekwindow_initclass();
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, setup);

} // namespace

Poster *poster(const char *name)
{
    Poster *x = (Poster *)object_alloc(s_poster_class);
    x->name = gensym(name);
    return x;
}

Client *client()
{
    Client *x = (Client *)object_alloc(s_client_class);
    // The list must exist before the client is attached, since a notification writes into it at
    // once.
    x->heard = new std::vector<std::pair<std::string, t_ptr_int>>();
    object_attach_byptr_register(x, s_vekwindow_instance, VEK_SYM("nobox"));
    return x;
}

void free_client(Client *c)
{
    // Detached first, so the model does not keep a freed client among its listeners.
    object_detach_byptr(c, s_vekwindow_instance);
    object_free(c);
}

void drain()
{
    // The limit of 1000 rounds keeps a queue element that sets itself again from hanging the
    // tests.
    for (int i = 0; i < 1000 && (qelem_pendingcount() || sysqelem_pendingcount()); i++)
        vektest::pump_queues();
}

std::vector<std::string> store_texts()
{
    std::vector<std::string> out;
    for (const Postrow *row : *s_vekwindow_instance->store)
        out.push_back(row->text);
    return out;
}

std::string console_text() { return vekwindow_gettext(*s_vekwindow_instance->store); }

void reset()
{
    // Rows still on their way are delivered first; otherwise they could reach the store after it
    // was cleared.
    drain();
    vekwindow_clear(s_vekwindow_instance);
}

} // namespace ctest
