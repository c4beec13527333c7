// The stand-ins of standins.h.
#include "objects/tests/standins.h"
#include "tests/support/atoms.h"

#include <cstddef>
#include <mutex>

namespace standin {

namespace {

// These are null until classes() has run, so make_patcher, make_view and the Table constructor
// call it before object_alloc.
vekclass *s_patcher, *s_view, *s_table, *s_tableclient;

using vektest::message_text;

void patcher_anything(Patcher *p, symbol *s, long argc, atom *argv)
{
    p->log->push_back(message_text(s, argc, argv));
}

// Serves both tab queries, by index and by name. The key is ignored, so either one gives back
// p->tab.
void *patcher_tab(Patcher *p, void *)
{
    return p->tab;
}

// outlet_msg calls methods with two pointer-sized words.
void patcher_setrock(Patcher *p, void *a, void *b)
{
    p->log->push_back("setrock " + std::to_string((t_ptr_int)a) + " " + std::to_string((t_ptr_int)b));
}

void patcher_dblclick(Patcher *p)
{
    p->log->push_back("dblclick");
}

void patcher_wclose(Patcher *p)
{
    p->log->push_back("wclose");
}

// Window and path queries answer through the dispatching thispatcher box.
void patcher_window(Patcher *p, symbol *s, long argc, atom *argv)
{
    p->log->push_back(message_text(s, argc, argv));
    outlet_anything(thispatcher_getoutlet1(), s, argc, argv);
}

void patcher_path(Patcher *p, symbol *s, long argc, atom *argv)
{
    p->log->push_back(message_text(s, argc, argv));
    outlet_anything(thispatcher_getoutlet2(), s, argc, argv);
}

void patcher_savewindow(Patcher *, binbuf *b, symbol *receiver)
{
    binbuf_vinsert(b, "ssll", receiver, gensym("window"), 1, 2);
}

void view_showtab(View *v)
{
    v->log->push_back("showtab");
}

struct tabledata {
    object ob;
    Table *owner;
    t_atom_long *values;
};

void table_gethandle(tabledata *t, t_handle *h)
{
    // A handle is a pointer to a pointer, so values has to be a member that outlives this call. It
    // is refreshed at each request because the vector's storage can move when it grows; after that
    // a client must ask for the handle again.
    t->values = t->owner->values.data();
    *h = (t_handle)&t->values;
}

void table_getsize(tabledata *t, long *size)
{
    *size = (long)t->owner->values.size();
}

struct tableclient {
    object ob;
    Table *owner;
};

// Counts only "modified", so a test can tell how often a change to the table was announced.
void *client_notify(tableclient *c, symbol *, symbol *msg, void *, void *)
{
    if (msg == gensym("modified"))
        c->owner->modified++;
    return nullptr;
}

void classes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_patcher = class_new("vekstandin", nullptr, nullptr, sizeof(Patcher), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_patcher, (method)patcher_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_patcher, (method)patcher_tab, "gettabpatcherbyindex", ATOM_CANT, 0);
        class_addmethod(s_patcher, (method)patcher_tab, "gettabpatcherbyname", ATOM_CANT, 0);
        class_addmethod(s_patcher, (method)patcher_setrock, "setrock", ATOM_CANT, 0);
        class_addmethod(s_patcher, (method)patcher_dblclick, "dblclick", 0);
        class_addmethod(s_patcher, (method)patcher_wclose, "wclose", 0);
        class_addmethod(s_patcher, (method)patcher_window, "window", ATOM_GIMME, 0);
        class_addmethod(s_patcher, (method)patcher_path, "path", ATOM_GIMME, 0);
        class_addmethod(s_patcher, (method)patcher_savewindow, "savewindow", ATOM_CANT, 0);
        // The attributes are tied to the struct by offset, so a test sets a plain field and
        // clients read it by name. The type given here has to match the field.
        class_addattr(s_patcher, attr_offset_new("firstview", gensym("object"), 0, nullptr, nullptr,
                                                 (long)offsetof(Patcher, firstview)));
        class_addattr(s_patcher, attr_offset_new("parentpatcher", gensym("object"), 0, nullptr, nullptr,
                                                 (long)offsetof(Patcher, parentpatcher)));
        class_addattr(s_patcher, attr_offset_new("showontab", gensym("long"), 0, nullptr, nullptr,
                                                 (long)offsetof(Patcher, showontab)));
        s_view = class_new("vekstandinview", nullptr, nullptr, sizeof(View), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_view, (method)view_showtab, "showtab", 0);
        class_addattr(s_view, attr_offset_new("nextview", gensym("object"), 0, nullptr, nullptr,
                                              (long)offsetof(View, nextview)));
        class_addattr(s_view, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr,
                                              (long)offsetof(View, visible)));
        s_table = class_new("tabledata", nullptr, nullptr, sizeof(tabledata), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_table, (method)table_gethandle, "gettabhandle", ATOM_CANT, 0);
        class_addmethod(s_table, (method)table_getsize, "getsize", ATOM_CANT, 0);
        s_tableclient = class_new("vektableclient", nullptr, nullptr, sizeof(tableclient), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_tableclient, (method)client_notify, "notify", ATOM_CANT, 0);
    });
}

} // namespace

Patcher *make_patcher(void *scheduler)
{
    objtest::setup();
    classes();
    Patcher *p = (Patcher *)object_alloc(s_patcher);
    // object_alloc runs no constructor, so log is a pointer to a vector made here and deleted in
    // free_patcher.
    p->log = new std::vector<std::string>();
    object_register(gensym("vektest"), nullptr, p); // clients attach to registered objects only
    // Without a scheduler, #S is left unset. It is stored by reference, so the caller still owns
    // the scheduler and has to keep it alive as long as the patcher uses it.
    if (scheduler)
        object_obex_storeflags(p, gensym("#S"), scheduler, OBEX_STORE_REFERENCE);
    return p;
}

void free_patcher(Patcher *p)
{
    delete p->log;
    object_free(p);
}

void *make_in(Patcher *p, const std::string &text)
{
    symbol *P = gensym("#P");
    void *before = P->thing;
    // A new box finds its patcher through #P, so the symbol is bound only while the box is made.
    // The earlier value is put back, which lets one make_in run inside another.
    P->thing = p;
    void *o = objtest::make(text);
    P->thing = before;
    return o;
}

View *make_view()
{
    objtest::setup();
    classes();
    View *v = (View *)object_alloc(s_view);
    v->visible = 1;
    v->log = new std::vector<std::string>();
    object_register(gensym("vektest"), nullptr, v);
    return v;
}

void free_view(View *v)
{
    delete v->log;
    object_free(v);
}

Table::Table(const char *n, std::vector<t_atom_long> v) : values(std::move(v)), name(gensym(n))
{
    objtest::setup();
    classes();
    tabledata *t = (tabledata *)object_alloc(s_table);
    // Both objects point back to this Table, so it must stay at the same address for as long as
    // they exist.
    t->owner = this;
    data = (object *)t;
    tableclient *c = (tableclient *)object_alloc(s_tableclient);
    c->owner = this;
    client = (object *)c;
    object_attach_byptr_register(client, data, gensym("vektest"));
    name->thing = data;
}

Table::~Table()
{
    // The name is unbound first, so that a lookup no longer reaches the data. The client then
    // detaches while both objects still exist, and only after that are they freed.
    name->thing = nullptr;
    object_detach_byptr(client, data);
    object_free(client);
    object_free(data);
}

void pump()
{
    // An item can queue another when it runs, so a single pass may not be enough. The limit of 10
    // ends the loop even if an item keeps queueing itself.
    for (int i = 0; i < 10 && qelem_pendingcount() > 0; i++)
        sched_dequeue();
}

} // namespace standin
