/* The registry of named objects and the attachment of clients.
 *
 * One record per object the registry knows: registered under a name, with
 * clients attached, or attached itself to servers. Records live in one map
 * keyed by the object and, while named, in the table of their name space;
 * one mutex guards all of it and is never held while a client runs. The
 * header bits OBJFLAG_REGISTERED and OBJFLAG_HASCLIENTS, and the extension
 * record's OBEX_FLAG_CLIENT, mirror the record, so unrelated objects skip the
 * registry entirely and every object with a record is forgotten when freed.
 *
 * Notification takes a snapshot of the clients and checks, before calling
 * each one, that it is still attached: a client may detach itself or others,
 * or free the sender, from inside its "notify". A count of every removal of
 * an attachment lets the check skip the search while nothing has left, so
 * telling n clients costs n calls, not n searches of n. */
#include "kernel/attr_private.h"
#include "kernel/quicklock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vekattr;

/* Blocks of the small heap's sizes come from it, beside the records they
 * serve, and larger ones from the general heap. */
template <typename T>
struct smallheap_allocator {
    typedef T value_type;
    smallheap_allocator() = default;
    template <typename U>
    smallheap_allocator(const smallheap_allocator<U> &) {}
    static bool small(size_t n) { return n && n <= VEK_SMALLHEAP_MAX / sizeof(T); }
    T *allocate(size_t n)
    {
        if (!small(n))
            return (T *)::operator new(n * sizeof(T));
        void *p = vek_smallheap_alloc((long)(n * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        return (T *)p;
    }
    void deallocate(T *p, size_t n)
    {
        if (small(n))
            vek_smallheap_free(p);
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const smallheap_allocator<U> &) const { return true; }
    template <typename U>
    bool operator!=(const smallheap_allocator<U> &) const { return false; }
};

/* A map from pointers to values (pointers or null-initialised), open
 * addressed with linear probing in a power-of-two table at most half full:
 * a look-up reads one slot's line and compares addresses, with no node to
 * follow. Null is no key. A removal shifts the entries after it back, so
 * no probe ever crosses a hole. */
template <typename K, typename V>
class ptrmap {
    struct slot {
        K *key;
        V value;
    };
    slot *slots = nullptr;
    size_t mask = 0; /* capacity - 1, when there are slots */
    size_t count = 0;
    int shift = 64;

    size_t home(const K *key) const { return (size_t)(((uintptr_t)key * 0x9E3779B97F4A7C15ull) >> shift); }
    slot *slot_of(const K *key) const
    {
        for (size_t i = home(key);; i = (i + 1) & mask)
            if (slots[i].key == key || !slots[i].key)
                return &slots[i];
    }
    void grow()
    {
        size_t capacity = slots ? (mask + 1) * 2 : 64;
        slot *old = slots;
        size_t oldcapacity = slots ? mask + 1 : 0;
        slots = (slot *)::operator new(capacity * sizeof(slot));
        for (size_t i = 0; i < capacity; i++)
            new (&slots[i]) slot{nullptr, V()};
        mask = capacity - 1;
        shift = 64 - __builtin_ctzll(capacity);
        for (size_t i = 0; i < oldcapacity; i++)
            if (old[i].key)
                *slot_of(old[i].key) = old[i];
        ::operator delete(old);
    }

public:
    ptrmap() = default;
    ptrmap(const ptrmap &) = delete;
    ptrmap &operator=(const ptrmap &) = delete;
    ptrmap(ptrmap &&o) noexcept : slots(o.slots), mask(o.mask), count(o.count), shift(o.shift)
    {
        o.slots = nullptr;
        o.mask = o.count = 0;
        o.shift = 64;
    }
    ~ptrmap() { ::operator delete(slots); }

    bool empty() const { return !count; }
    /* The value of key, or null when it has none. */
    V *find(const K *key) const
    {
        if (!count)
            return nullptr;
        slot *s = slot_of(key);
        return s->key ? &s->value : nullptr;
    }
    /* The value of key, made null-initialised when it has none. */
    V &operator[](K *key)
    {
        if (!slots || (count + 1) * 2 > mask + 1)
            grow();
        slot *s = slot_of(key);
        if (!s->key) {
            s->key = key;
            count++;
        }
        return s->value;
    }
    void erase(const K *key)
    {
        if (!count)
            return;
        slot *s = slot_of(key);
        if (!s->key)
            return;
        size_t hole = (size_t)(s - slots);
        for (size_t j = (hole + 1) & mask; slots[j].key; j = (j + 1) & mask) {
            /* an entry moves back into the hole unless its home lies after the hole, up to it */
            size_t h = home(slots[j].key);
            if (((j - h) & mask) >= ((j - hole) & mask)) {
                slots[hole] = std::move(slots[j]);
                hole = j;
            }
        }
        slots[hole].key = nullptr;
        slots[hole].value = V();
        count--;
    }
    template <typename F>
    void each(F f)
    {
        for (size_t i = 0; count && i <= mask; i++)
            if (slots[i].key)
                f(slots[i].key, slots[i].value);
    }
    void clear()
    {
        ::operator delete(slots);
        slots = nullptr;
        mask = count = 0;
        shift = 64;
    }
};

/* A list of attachments in the order they began. Ending one moves the
 * entries on its shorter side, and the first entries leave by moving the
 * start, so a long list emptied from either end costs its length in all. */
class attachments {
    std::vector<object *, smallheap_allocator<object *>> v;
    size_t head = 0; /* entries before it have left */

public:
    typedef std::vector<object *, smallheap_allocator<object *>>::iterator iterator;
    iterator begin() { return v.begin() + head; }
    iterator end() { return v.end(); }
    size_t size() const { return v.size() - head; }
    bool empty() const { return v.size() == head; }
    /* A list's first block takes three entries (most lists hold one to
     * three), and from four on the blocks double as they would from one. */
    void push_back(object *o)
    {
        size_t n = v.size();
        if (n == v.capacity()) {
            size_t room = 4;
            while (room <= n)
                room *= 2;
            v.reserve(n < 3 ? 3 : room);
        }
        v.push_back(o);
    }
    void clear()
    {
        v.clear();
        head = 0;
    }
    void erase(iterator it)
    {
        if (it - begin() < end() - it) {
            std::move_backward(begin(), it, it + 1);
            if (++head == v.size())
                clear();
            else if (head >= 16 && head > v.size() - head) {
                v.erase(v.begin(), v.begin() + head);
                head = 0;
            }
        } else
            v.erase(it);
    }
};

/* A client attached quietly is kept with the low bit of its address set:
 * notices sent to watchers skip it without reading the client. */
constexpr uintptr_t kQuiet = 1;
object *client_of(object *entry) { return (object *)((uintptr_t)entry & ~kQuiet); }
bool is_quiet(object *entry) { return (uintptr_t)entry & kQuiet; }

struct record {
    object *obj;
    symbol *ns = nullptr;        /* name space and name while registered */
    symbol *name = nullptr;
    int registrations = 0;
    bool made_name = false; /* drawn by the registry: given back when the registration ends */
    attachments clients; /* in attachment order, the quiet ones marked */
    attachments servers; /* what this object is attached to */

    /* Among the objects' records on the small heap: made and read beside them. */
    static void *operator new(size_t size)
    {
        void *p = vek_smallheap_alloc((long)size);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void operator delete(void *p) { vek_smallheap_free(p); }
};

struct registry {
    recursive_quicklock mutex;
    std::atomic<unsigned long> removals{0}; /* attachments ended, ever; changed under the mutex */
    std::atomic<unsigned long> changes{0};  /* attachments begun or ended, ever; changed under the mutex */
    std::unordered_map<symbol *, ptrmap<symbol, record *>> spaces;
    ptrmap<object, record *> records;
};

/* Never destroyed: objects may still be freed while the process exits.
 * Inline: every notice to an object with clients asks for it several times. */
__attribute__((always_inline)) inline registry &R()
{
    static registry *r = new registry();
    return *r;
}

/* An attachment ended (or all of them); the mutex is held. */
void ended()
{
    R().removals++;
    R().changes.fetch_add(1, std::memory_order_release);
}

typedef std::lock_guard<recursive_quicklock> guard;

bool small_header(const object *o) { return vek_class_of(o)->c_flags & CLASS_FLAG_SMALLHEADER; }

/* Whether the registry may hold something for o; small-header objects have
 * no flags word and are always looked up. */
bool maybe_known(const object *o, t_int32 bits)
{
    return small_header(o) || (flags_get(o) & bits);
}

bool is_client(object *o)
{
    obexrecord *x = obex_record(o);
    return x && (__atomic_load_n(&x->flags, __ATOMIC_ACQUIRE) & OBEX_FLAG_CLIENT);
}

/* Inline: every notice to an object with clients looks its sender up. */
__attribute__((always_inline)) inline record *find(object *o)
{
    record **r = R().records.find(o);
    return r ? *r : nullptr;
}

record *enforce(object *o)
{
    record *&r = R().records[o];
    if (!r) {
        r = new record();
        r->obj = o;
    }
    return r;
}

/* Mirrors the record in the header bits and drops a record that holds nothing. */
void sync(record *r)
{
    object *o = r->obj;
    if (!small_header(o)) {
        /* the bits change only under the mutex: one already right is left
         * alone, without an atomic write */
        t_int32 bits = flags_get(o);
        auto mirror = [o, bits](t_int32 bit, bool on) {
            if (((bits & bit) != 0) != on)
                on ? flags_set(o, bit) : flags_clear(o, bit);
        };
        mirror(OBJFLAG_REGISTERED, r->name != nullptr);
        mirror(OBJFLAG_HASCLIENTS, !r->clients.empty());
        if (obexrecord *x = obex_record(o)) {
            bool client = __atomic_load_n(&x->flags, __ATOMIC_ACQUIRE) & OBEX_FLAG_CLIENT;
            if (client && r->servers.empty())
                __atomic_fetch_and(&x->flags, ~(long)OBEX_FLAG_CLIENT, __ATOMIC_ACQ_REL);
            else if (!client && !r->servers.empty())
                __atomic_fetch_or(&x->flags, (long)OBEX_FLAG_CLIENT, __ATOMIC_ACQ_REL);
        }
    }
    if (!r->name && r->clients.empty() && r->servers.empty()) {
        R().records.erase(o);
        delete r;
    }
}

void unname(record *r)
{
    if (!r->name)
        return;
    auto sp = R().spaces.find(r->ns);
    if (sp != R().spaces.end()) {
        sp->second.erase(r->name);
        if (sp->second.empty())
            R().spaces.erase(sp);
    }
    if (r->made_name)
        symbol_unique_release(r->name);
    r->ns = r->name = nullptr;
    r->registrations = 0;
    r->made_name = false;
}

record *named(symbol *ns, symbol *name)
{
    auto sp = R().spaces.find(ns);
    if (sp == R().spaces.end())
        return nullptr;
    record **r = sp->second.find(name);
    return r ? *r : nullptr;
}

/* Searches from both ends at once: the attachments of a long list mostly end
 * in the order they began or in the reverse, so o lies near one end. A list
 * holds each object once, so either end finds the same entry. */
attachments::iterator find_near_end(attachments &v, object *o)
{
    auto i = v.begin(), j = v.end();
    while (i < j) {
        if (client_of(*i) == o)
            return i;
        if (client_of(*--j) == o)
            return j;
        ++i;
    }
    return v.end();
}

bool erase_one(attachments &v, object *o)
{
    auto it = find_near_end(v, o);
    if (it == v.end())
        return false;
    v.erase(it);
    ended();
    return true;
}

bool is_obj_form(symbol *s) { return std::strncmp(s->name, "obj:", 4) == 0; }

symbol *singlesym(symbol *ns, symbol *name)
{
    std::string s = std::string("obj:") + ns->name + ":" + name->name;
    return gensym(s.c_str());
}

/* Splits "obj:<name space>:<name>"; false when s has another form. */
bool split(symbol *s, symbol **ns, symbol **name)
{
    if (!s || !is_obj_form(s))
        return false;
    const char *rest = s->name + 4;
    const char *colon = std::strchr(rest, ':');
    if (!colon || colon == rest || !colon[1])
        return false;
    *ns = gensym(std::string(rest, colon - rest).c_str());
    *name = gensym(colon + 1);
    return true;
}

typedef t_vek_err (*notify_fn)(void *client, symbol *name, symbol *msg, void *sender, void *data);

/* A client's "notify": its class's answer is kept per thread while the
 * dispatch stamp holds (every change of methods moves it); an object with
 * methods of its own or a small header is looked up each time. */
method notify_method(object *client)
{
    if (small_header(client) || (flags_get(client) & OBJFLAG_INSTANCEMETHODS))
        return zgetfn(client, VEK_SYM("notify"));
    struct entry {
        vekclass *c;
        long stamp;
        method fn;
    };
    static thread_local entry kept[64];
    vekclass *c = vek_class_of(client);
    entry &e = kept[((uintptr_t)c >> 6) & 63];
    long stamp = vek_dispatch_stamp_now();
    if (e.c != c || e.stamp != stamp)
        e = {c, stamp, zgetfn(client, VEK_SYM("notify"))};
    return e.fn;
}

/* Sends msg to the clients attached now, skipping any that left meanwhile,
 * and answers no error, so a caller may end with it; with name null the
 * sender's current name goes with it. The sender is looked up once: while
 * no attachment has ended since, its record and the clients taken stand (a
 * freed sender ends its attachments), so each client is checked again
 * under the mutex only after a removal. */
t_vek_err notify_clients(object *sender, symbol *name, symbol *msg, void *data, bool watchers_only = false)
{
    registry &reg = R();
    object *local[16];
    std::vector<object *> heap;
    object **clients = local;
    size_t n = 0;
    unsigned long removals;
    {
        guard g(reg.mutex);
        record *r = find(sender);
        if (!r || r->clients.empty())
            return VEK_ERR_NONE;
        removals = reg.removals.load(std::memory_order_relaxed);
        if (!name)
            name = r->name;
        if (r->clients.size() > 16) {
            heap.resize(r->clients.size());
            clients = heap.data();
        }
        for (object *e : r->clients)
            if (!(watchers_only && is_quiet(e)))
                clients[n++] = client_of(e);
    }
    for (size_t i = 0; i < n; i++) {
        if (reg.removals.load(std::memory_order_acquire) != removals) {
            guard g(reg.mutex);
            record *r = find(sender);
            if (!r)
                return VEK_ERR_NONE;
            if (find_near_end(r->clients, clients[i]) == r->clients.end())
                continue;
        }
        if (method fn = notify_method(clients[i]))
            ((notify_fn)fn)(clients[i], name, msg, sender, data);
    }
    return VEK_ERR_NONE;
}

/* Registers o as name in ns; made says the name was drawn here, for o alone. */
void *register_as(symbol *ns, symbol *name, object *o, bool made)
{
    if (name == VEK_SYM("")) {
        object_unregister(o);
        return o;
    }
    /* a name drawn here has the unique form: its text, cold in the pool since it was given back, is left unread */
    if (!made && is_obj_form(name)) {
        object_error(nullptr, "object_register: trying to register object using single symbol registered object syntax %s",
                     name->name);
        return nullptr;
    }
    object *held = nullptr;
    {
        guard g(R().mutex);
        if (record *r = named(ns, name)) {
            if (r->obj == o)
                return o;
            held = r->obj;
            if (vek_class_of(held) == vek_class_of(o)) {
                r->registrations++;
                object_retain(held);
            } else
                held = nullptr;
        } else {
            record *mine = enforce(o);
            unname(mine);
            mine->ns = ns;
            mine->name = name;
            mine->registrations = 1;
            mine->made_name = made;
            R().spaces[ns][name] = mine;
            sync(mine);
            return o;
        }
    }
    /* the name is taken: the object passed in goes, the holder answers if alike */
    object_free(o);
    return held;
}

} // namespace

VEK_BEGIN_C

void *object_register(symbol *ns, symbol *name, void *x)
{
    if (!ns || !object_valid_fast(x))
        return nullptr;
    /* a name drawn here is told to no one yet: it goes back to the pool with the registration */
    return name ? register_as(ns, name, (object *)x, false) : register_as(ns, symbol_unique(), (object *)x, true);
}

symbol *object_register_unique(symbol *ns, symbol *name, void *o)
{
    if (!ns || !object_valid_fast(o))
        return nullptr;
    {
        guard g(R().mutex);
        /* under the mutex the header bit mirrors the record's name */
        record *r = maybe_known((object *)o, OBJFLAG_REGISTERED) ? find((object *)o) : nullptr;
        if (r && r->name) {
            r->made_name = false; /* told now: never drawn again */
            return r->name;
        }
        if (name && name != VEK_SYM("") && !is_obj_form(name) && !named(ns, name)) {
            object_register(ns, name, o);
            return name;
        }
    }
    symbol *unique = symbol_unique();
    return object_register(ns, unique, o) == o ? unique : nullptr;
}

t_vek_err object_unregister(void *o)
{
    if (!object_valid_fast(o))
        return VEK_ERR_INVALID_PTR;
    guard g(R().mutex);
    record *r = find((object *)o);
    if (!r || !r->name)
        return VEK_ERR_GENERIC;
    if (--r->registrations > 0)
        return VEK_ERR_NONE;
    unname(r);
    sync(r);
    return VEK_ERR_NONE;
}

t_vek_err object_register_getnames(symbol *ns, long *count, symbol ***names)
{
    if (!ns || !count || !names)
        return VEK_ERR_INVALID_PTR;
    std::vector<symbol *> v;
    {
        guard g(R().mutex);
        auto sp = R().spaces.find(ns);
        if (sp != R().spaces.end())
            sp->second.each([&v](symbol *name, record *r) {
                r->made_name = false; /* told now: never drawn again */
                v.push_back(name);
            });
    }
    std::sort(v.begin(), v.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return symbols_out(v, count, names);
}

void *object_findregistered(symbol *ns, symbol *name)
{
    if (!ns || !name)
        return nullptr;
    symbol *sns, *sname;
    if (split(name, &sns, &sname)) {
        if (sns != ns) {
            object_error(nullptr, "object_findregistered: %s is not in the name space %s", name->name, ns->name);
            return nullptr;
        }
        name = sname;
    }
    guard g(R().mutex);
    record *r = named(ns, name);
    return r ? r->obj : nullptr;
}

t_vek_err object_findregisteredbyptr(symbol **ns, symbol **name, void *o)
{
    if (!object_valid_fast(o))
        return VEK_ERR_INVALID_PTR;
    guard g(R().mutex);
    record *r = find((object *)o);
    bool ok = r && r->name;
    if (ns)
        *ns = ok ? r->ns : nullptr;
    if (name) {
        *name = ok ? r->name : nullptr;
        if (ok)
            r->made_name = false; /* told now: never drawn again */
    }
    return ok ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long object_isregistered(void *o)
{
    return object_valid_fast(o) && object_findregisteredbyptr(nullptr, nullptr, o) == VEK_ERR_NONE ? 1 : 0;
}

symbol *reg_object_singlesym(symbol *ns, symbol *name)
{
    if (!ns || !name)
        return nullptr;
    guard g(R().mutex);
    return named(ns, name) ? singlesym(ns, name) : nullptr;
}

symbol *reg_object_singlesymbyptr(void *o)
{
    symbol *ns = nullptr, *name = nullptr;
    return object_findregisteredbyptr(&ns, &name, o) == VEK_ERR_NONE ? singlesym(ns, name) : nullptr;
}

t_vek_err reg_object_singlesym_split_resolve(symbol *s, symbol **ns, symbol **name, void **o)
{
    symbol *sns, *sname;
    if (!split(s, &sns, &sname))
        return VEK_ERR_GENERIC;
    void *found = object_findregistered(sns, sname);
    if (!found)
        return VEK_ERR_GENERIC;
    if (ns)
        *ns = sns;
    if (name)
        *name = sname;
    if (o)
        *o = found;
    return VEK_ERR_NONE;
}

VEK_END_C

namespace {

t_vek_err attach(void *client, void *server, bool quiet)
{
    if (!object_valid_fast(client) || !object_valid_fast(server))
        return VEK_ERR_INVALID_PTR;
    if (!object_obex_enforce(client)) /* a client needs a record to be forgotten when freed */
        return VEK_ERR_GENERIC;
    {
        guard g(R().mutex);
        record *r = find((object *)server);
        if (r && r->name) {
            /* the two lists hold the same attachments, so search the shorter:
             * a server may have many clients, and a client (a hub) many servers */
            record *c = find((object *)client);
            bool attached = c && (c->servers.size() <= r->clients.size()
                                      ? std::find(c->servers.begin(), c->servers.end(), server) != c->servers.end()
                                      : find_near_end(r->clients, (object *)client) != r->clients.end());
            if (attached && !quiet) {
                /* one attached quietly now hears everything */
                auto it = find_near_end(r->clients, (object *)client);
                if (it != r->clients.end())
                    *it = client_of(*it);
            }
            if (!attached) {
                r->clients.push_back(quiet ? (object *)((uintptr_t)client | kQuiet) : (object *)client);
                if (!c)
                    c = enforce((object *)client);
                c->servers.push_back((object *)server);
                R().changes.fetch_add(1, std::memory_order_release);
                sync(c);
                sync(r);
            }
            return VEK_ERR_NONE;
        }
    }
    object_error(client, "object_attach_byptr: %s is not registered. trying to attach %s",
                 object_classname(server)->name, object_classname(client)->name);
    return VEK_ERR_GENERIC;
}

} // namespace

VEK_BEGIN_C

t_vek_err object_attach_byptr(void *client, void *server)
{
    return attach(client, server, false);
}

t_vek_err object_attach_byptr_quiet(void *client, void *server)
{
    return attach(client, server, true);
}

t_vek_err object_attach_byptr_register(void *client, void *server, symbol *ns)
{
    if (!object_valid_fast(client) || !object_valid_fast(server))
        return VEK_ERR_GENERIC;
    /* a server whose header bit is clear is not registered: it is named without a look-up first */
    bool registered = maybe_known((object *)server, OBJFLAG_REGISTERED) && object_isregistered(server);
    if (!registered && object_register(ns, nullptr, server) != server)
        return VEK_ERR_GENERIC;
    return object_attach_byptr(client, server) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err object_detach_byptr(void *client, void *server)
{
    if (!object_valid_fast(client) || !server)
        return VEK_ERR_INVALID_PTR;
    /* The server is looked up by its address before anything of it is read: a
     * client may let go of a server that has already been freed. */
    guard g(R().mutex);
    record *r = find((object *)server);
    if (!r)
        return VEK_ERR_GENERIC;
    if (!object_valid_fast(server))
        return VEK_ERR_INVALID_PTR;
    /* whether attached at all is asked of the shorter list, as when attaching */
    record *c = find((object *)client);
    if (c && c->servers.size() < r->clients.size() && find_near_end(c->servers, (object *)server) == c->servers.end())
        return VEK_ERR_GENERIC;
    if (!erase_one(r->clients, (object *)client))
        return VEK_ERR_GENERIC;
    if (c) {
        erase_one(c->servers, (object *)server);
        sync(c);
    }
    sync(r);
    return VEK_ERR_NONE;
}

void *object_attach(symbol *ns, symbol *name, void *client)
{
    void *server = object_findregistered(ns, name);
    return server && object_attach_byptr(client, server) == VEK_ERR_NONE ? server : nullptr;
}

t_vek_err object_detach(symbol *ns, symbol *name, void *client)
{
    void *server = object_findregistered(ns, name);
    return server ? object_detach_byptr(client, server) : (t_vek_err)VEK_ERR_GENERIC;
}

VEK_END_C

namespace {

/* The sender hears itself first when its class asks to; then its clients,
 * or only those not attached quietly. */
__attribute__((noinline)) t_vek_err notify_self_first(object *o, symbol *msg, void *data, bool watchers_only)
{
    if (method fn = zgetfn(o, VEK_SYM("notify")))
        ((notify_fn)fn)(o, nullptr, msg, o, data);
    if (!maybe_known(o, OBJFLAG_HASCLIENTS))
        return VEK_ERR_NONE;
    return notify_clients(o, nullptr, msg, data, watchers_only);
}

/* Without a frame of its own where the sender does not hear itself: the
 * clients are told by a tail call. */
__attribute__((noinline)) t_vek_err notify_heard(object *o, symbol *msg, void *data, bool watchers_only)
{
    if (!small_header(o) && (vek_class_of(o)->c_flags & CLASS_FLAG_HEARSITSELF))
        return notify_self_first(o, msg, data, watchers_only);
    if (!maybe_known(o, OBJFLAG_HASCLIENTS))
        return VEK_ERR_NONE;
    return notify_clients(o, nullptr, msg, data, watchers_only);
}

/* Most notices have no one to hear them: that is told by the header and the
 * class alone, without a frame for the rest. */
t_vek_err notify(void *sender, symbol *msg, void *data, bool watchers_only)
{
    if (!object_valid_fast(sender))
        return VEK_ERR_GENERIC;
    object *o = (object *)sender;
    if (!(vek_class_of(o)->c_flags & (CLASS_FLAG_SMALLHEADER | CLASS_FLAG_HEARSITSELF)) &&
        !(flags_get(o) & OBJFLAG_HASCLIENTS))
        return VEK_ERR_NONE;
    return notify_heard(o, msg, data, watchers_only);
}

} // namespace

VEK_BEGIN_C

t_vek_err object_notify(void *sender, symbol *msg, void *data)
{
    return notify(sender, msg, data, false);
}

t_vek_err object_notify_watchers(void *sender, symbol *msg, void *data)
{
    return notify(sender, msg, data, true);
}

unsigned long object_attachments_stamp(void)
{
    return R().changes.load(std::memory_order_acquire) + 1;
}

long object_attached_count(void *server)
{
    if (!object_valid_fast(server))
        return 0;
    guard g(R().mutex);
    record *r = find((object *)server);
    return r ? (long)r->clients.size() : 0;
}

void obex_shutdown(void)
{
    /* the records only: an object may be freed already while a client still
     * names it, so none is read or written here; a later free of a living
     * object finds no record and has nothing to undo */
    guard g(R().mutex);
    R().records.each([](object *, record *r) { delete r; });
    ended();
    R().records.clear();
    R().spaces.clear();
}

VEK_END_C

/* "willfree" to the clients. An object that was unregistered while clients
 * stayed attached is not unregistered by object_free, so it is forgotten here. */
void registry_willfree(object *o)
{
    if (!maybe_known(o, OBJFLAG_HASCLIENTS))
        return;
    notify_clients(o, nullptr, VEK_SYM("willfree"), nullptr);
    if (small_header(o) || !(flags_get(o) & OBJFLAG_REGISTERED))
        registry_forget(o);
}

void registry_unregister_for_free(object *o)
{
    if (maybe_known(o, OBJFLAG_REGISTERED | OBJFLAG_HASCLIENTS) || is_client(o))
        registry_forget(o);
}

void vekattr::registry_forget(object *o)
{
    symbol *name;
    {
        guard g(R().mutex);
        record *r = find(o);
        if (!r)
            return;
        name = r->name;
        unname(r);
        if (!small_header(o))
            flags_clear(o, OBJFLAG_REGISTERED);
    }
    notify_clients(o, name, VEK_SYM("free"), nullptr);
    guard g(R().mutex);
    record *r = find(o);
    if (!r)
        return;
    for (object *e : r->clients)
        if (record *cr = find(client_of(e))) {
            erase_one(cr->servers, o);
            if (cr != r)
                sync(cr);
        }
    for (object *s : r->servers)
        if (record *sr = find(s)) {
            erase_one(sr->clients, o);
            if (sr != r)
                sync(sr);
        }
    r->clients.clear();
    r->servers.clear();
    ended();
    sync(r);
}
