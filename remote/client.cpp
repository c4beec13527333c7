/* The client side of the remote object protocol: the proxy class
 * "remoteobject" (a server address and the peer's id for the object) and
 * the exported calls that drive the peer's objects through it.
 *
 * Every call opens its own connection, writes one request, reads one reply
 * and closes before it returns; a reply with another selector or too few
 * atoms is a failure. Freeing a proxy that still has an id frees the
 * peer's object. */
#include "remote/remote_private.h"
#include "kernel/once.h"

#include <mutex>
#include <vector>

namespace {


struct t_remoteobject {
    object ob;
    symbol *url;
    t_atom_long id;
};

vekclass *s_class = nullptr;

/* One reply, its atoms and content owned here. */
struct reply {
    symbol *sel = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    t_atom_long flags = 0;
    long contentlength = 0;
    char *content = nullptr;
    long err = -1;
    ~reply()
    {
        sysmem_freeptr(argv);
        sysmem_freeptr(content);
    }
    bool is(const char *name, long minargs) const { return err == 0 && sel == gensym(name) && argc >= minargs; }
    long failure() const { return err != 0 ? err : -1; }
};

/* Sends one request to the server at url and reads its reply. */
void exchange(symbol *url, const char *sel, const std::vector<atom> &args, t_atom_long flags, long contentlength,
              const char *content, reply &r)
{
    vekremote_init();
    void *c = object_new_typed(VEK_SYM("nobox"), VEK_SYM("tcpconnection"), 0, nullptr);
    if (!c)
        return;
    /* a reply's header line is held to the limit of a request's; the
     * wait for it has none, as a method may take its time */
    tcpconnection_setlimits(c, REMOTE_MAX_LINE, 0, 0);
    vekremote_cpost(0, "remoteobject_createconnection: calling connect\n");
    if ((long)(t_ptr_int)object_method(c, VEK_SYM("connect"), url) == 0 &&
        vekremote_sendmessage(c, gensym(sel), (long)args.size(), args.data(), flags, contentlength, content) == 0)
        r.err = vekremote_readmessage(c, &r.sel, &r.argc, &r.argv, &r.flags, &r.contentlength, &r.content);
    object_free(c);
}

std::vector<atom> id_and(t_remoteobject *x, symbol *name, long argc, const atom *argv)
{
    std::vector<atom> a(2);
    atom_setlong(&a[0], x->id);
    atom_setsym(&a[1], name);
    for (long i = 0; i < argc && argv; i++)
        a.push_back(argv[i]);
    return a;
}

t_remoteobject *proxy_ok(void *p)
{
    t_remoteobject *x = (t_remoteobject *)p;
    return x && object_valid(x) && object_classname(x) == VEK_SYM("remoteobject") && x->id != 0 ? x : nullptr;
}

void *remoteobject_new(symbol *url)
{
    remoteobject_initclass();
    t_remoteobject *x = (t_remoteobject *)object_alloc(s_class);
    if (x)
        x->url = url;
    return x;
}

void remoteobject_free(t_remoteobject *x)
{
    if (!x->id)
        return;
    std::vector<atom> a(1);
    atom_setlong(&a[0], x->id);
    reply r;
    exchange(x->url, "object_free", a, 0, 0, nullptr, r);
}

void remoteobject_detach(t_remoteobject *x) { x->id = 0; }

/* "object_new_typed" and "object_get": a proxy holding the answered id. */
void *make_proxy(const char *url, const char *sel, const char *response, const std::vector<atom> &args,
                 t_atom_long flags, long contentlength, const char *content)
{
    if (!url)
        return nullptr;
    t_remoteobject *x = (t_remoteobject *)remoteobject_new(gensym(url));
    if (!x)
        return nullptr;
    reply r;
    exchange(x->url, sel, args, flags, contentlength, content, r);
    if (r.is(response, 2) && atom_getlong(r.argv) == 0) {
        x->id = atom_getlong(r.argv + 1);
        return x;
    }
    object_free(x);
    return nullptr;
}

} // namespace

void remoteobject_initclass()
{
    vek_once([] {
        vekclass *c = class_new("remoteobject", (method)remoteobject_new, (method)remoteobject_free,
                                sizeof(t_remoteobject), nullptr, ATOM_SYM, 0);
        class_addmethod(c, (method)remoteobject_detach, "detach", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
    });
}

VEK_BEGIN_C

void *remote_object_new_typed_flags(const char *url, symbol *name_space, symbol *classname, long argc,
                                    const atom *argv, t_atom_long flags, long contentlength, const char *content)
{
    if (!name_space || !classname)
        return nullptr;
    std::vector<atom> a(2);
    atom_setsym(&a[0], name_space);
    atom_setsym(&a[1], classname);
    for (long i = 0; i < argc && argv; i++)
        a.push_back(argv[i]);
    return make_proxy(url, "object_new_typed", "object_new_typed_response", a, flags, contentlength, content);
}

void *remote_object_new_typed(const char *url, symbol *name_space, symbol *classname, long argc, const atom *argv,
                              long contentlength, const char *content)
{
    return remote_object_new_typed_flags(url, name_space, classname, argc, argv, 0, contentlength, content);
}

void *remote_object_get_flags(const char *url, symbol *name, t_atom_long flags, long contentlength,
                              const char *content)
{
    if (!name)
        return nullptr;
    std::vector<atom> a(1);
    atom_setsym(&a[0], name);
    return make_proxy(url, "object_get", "object_get_response", a, flags, contentlength, content);
}

void *remote_object_get(const char *url, symbol *name, long contentlength, const char *content)
{
    return remote_object_get_flags(url, name, 0, contentlength, content);
}

t_vek_err remote_object_method_typed_flags(void *proxy, symbol *sel, long argc, const atom *argv, atom *rv,
                                           t_atom_long flags, long contentlength, const char *content)
{
    if (rv)
        rv->a_type = ATOM_NOTHING;
    t_remoteobject *x = proxy_ok(proxy);
    if (!x || !sel)
        return VEK_ERR_GENERIC;
    reply r;
    exchange(x->url, "object_method_typed", id_and(x, sel, argc, argv), flags, contentlength, content, r);
    if (!r.is("object_method_typed_response", 1))
        return (t_vek_err)r.failure();
    t_vek_err result = (t_vek_err)atom_getlong(r.argv);
    if (!rv || r.argc < 2)
        return result;
    if (!r.content) {
        *rv = r.argv[1];
        return result;
    }
    symbol *cls = atom_gettype(r.argv + 1) == ATOM_SYM ? atom_getsym(r.argv + 1) : nullptr;
    if (!cls || !*cls->name)
        return result;
    void *o = object_new_typed(VEK_SYM("nobox"), cls, 0, nullptr);
    if (!o)
        return VEK_ERR_GENERIC;
    long answer =
        (long)(t_ptr_int)object_method(o, VEK_SYM("deserializeblob"), (void *)(t_ptr_int)r.contentlength, r.content);
    if (answer != 0) {
        object_free(o);
        return (t_vek_err)answer;
    }
    atom_setobj(rv, o);
    return result;
}

t_vek_err remote_object_method_typed(void *proxy, symbol *sel, long argc, const atom *argv, atom *rv,
                                     long contentlength, const char *content)
{
    return remote_object_method_typed_flags(proxy, sel, argc, argv, rv, 0, contentlength, content);
}

t_vek_err remote_object_attr_setvalueof_flags(void *proxy, symbol *name, long argc, const atom *argv,
                                              t_atom_long flags, long contentlength, const char *content)
{
    t_remoteobject *x = proxy_ok(proxy);
    if (!x || !name)
        return VEK_ERR_GENERIC;
    reply r;
    exchange(x->url, "object_attr_setvalueof", id_and(x, name, argc, argv), flags, contentlength, content, r);
    return r.is("object_attr_setvalueof_response", 1) ? (t_vek_err)atom_getlong(r.argv) : (t_vek_err)r.failure();
}

t_vek_err remote_object_attr_setvalueof(void *proxy, symbol *name, long argc, const atom *argv,
                                        long contentlength, const char *content)
{
    return remote_object_attr_setvalueof_flags(proxy, name, argc, argv, 0, contentlength, content);
}

t_vek_err remote_object_attr_getvalueof_flags(void *proxy, symbol *name, long *argc, atom **argv,
                                              t_atom_long flags, long contentlength, const char *content)
{
    if (!argc || !argv)
        return VEK_ERR_GENERIC;
    *argc = 0;
    *argv = nullptr;
    t_remoteobject *x = proxy_ok(proxy);
    if (!x || !name)
        return VEK_ERR_GENERIC;
    reply r;
    exchange(x->url, "object_attr_getvalueof", id_and(x, name, 0, nullptr), flags, contentlength, content, r);
    if (!r.is("object_attr_getvalueof_response", 1))
        return (t_vek_err)r.failure();
    long n = r.argc - 1;
    if (n > 0) {
        *argv = (atom *)sysmem_newptr(n * (long)sizeof(atom));
        if (!*argv)
            return VEK_ERR_OUT_OF_MEMORY;
        for (long i = 0; i < n; i++)
            (*argv)[i] = r.argv[i + 1];
        *argc = n;
    }
    return (t_vek_err)atom_getlong(r.argv);
}

t_vek_err remote_object_attr_getvalueof(void *proxy, symbol *name, long *argc, atom **argv, long contentlength,
                                        const char *content)
{
    return remote_object_attr_getvalueof_flags(proxy, name, argc, argv, 0, contentlength, content);
}

t_atom_long remoteobject_getid(void *proxy)
{
    t_remoteobject *x = (t_remoteobject *)proxy;
    return x && object_valid(x) && object_classname(x) == VEK_SYM("remoteobject") ? x->id : 0;
}

VEK_END_C
