// The registry: names in name spaces, the rules for taken names, the
// single-symbol form, attachment, notification order and safety while
// clients come and go, the notices around freeing, threads and shutdown.
#include "tests/support/counted.h"
#include "tests/support/posts.h"
#include "kernel/internal.h"
#include "tests/support/symbols.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vektest::S;

// A client that logs "<client id>:<sender name>:<message>" to a shared log
// and can run an action from inside its notify.
struct client {
    // Must stay the first member, because the kernel is handed a client and treats it as a plain
    // object.
    object ob;
    long id;
    // Borrowed, not owned: the vector must outlive every notice the client can still receive,
    // including those sent while servers are being freed.
    std::vector<std::string> *log;
    // client_new leaves this unset, so client_notify counts on object_alloc returning zeroed
    // memory; null means the client only logs.
    void (*action)(client *self, void *sender);
    // A second object for the action to work on; client_notify itself never reads it.
    void *target;
};

t_vek_err client_notify(client *x, symbol *name, symbol *msg, void *sender, void *)
{
    // A sender without a name is logged as a dash, as in 2:-:willfree.
    x->log->push_back(std::to_string(x->id) + ":" + (name ? name->name : "-") + ":" + msg->name);
    // Runs after the line is logged, so notices that the action itself sets off appear later in
    // the log than the one that started them.
    if (x->action)
        x->action(x, sender);
    return VEK_ERR_NONE;
}

vekclass *client_class()
{
    // The static makes the class once, on first use, and all clients share it; no test may change
    // its methods, or later tests would see the change.
    static vekclass *c = [] {
        vekclass *k = class_new("regtest_client", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)client_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

client *client_new(long id, std::vector<std::string> *log)
{
    // The class was created with sizeof(client), so the block has room for the fields behind the
    // object header.
    client *x = (client *)object_alloc(client_class());
    x->id = id;
    x->log = log;
    return x;
}

vekclass *other_class()
{
    // Exists only to give an object whose class differs from that of the counted ones.
    static vekclass *c = class_new("regtest_other", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    return c;
}

} // namespace

TEST(RegistryNames, RegisterFindUnregister)
{
    counted *a = counted_new();
    EXPECT_EQ(object_register(S("regtest"), S("alpha"), a), a);
    EXPECT_EQ(object_findregistered(S("regtest"), S("alpha")), a);
    EXPECT_EQ(object_findregistered(S("regtest2"), S("alpha")), nullptr); // name spaces are apart
    EXPECT_EQ(object_register(S("regtest"), S("alpha"), a), a);       // again: nothing changes
    symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, a), VEK_ERR_NONE);
    EXPECT_EQ(ns, S("regtest"));
    EXPECT_EQ(name, S("alpha"));
    EXPECT_EQ(object_isregistered(a), 1);
    EXPECT_TRUE(a->ob.o_flags & OBJFLAG_REGISTERED);

    // another name moves it
    object_register(S("regtest"), S("beta"), a);
    // An object has one name at a time: taking beta must release alpha.
    EXPECT_EQ(object_findregistered(S("regtest"), S("alpha")), nullptr);
    EXPECT_EQ(object_findregistered(S("regtest"), S("beta")), a);

    EXPECT_EQ(object_unregister(a), VEK_ERR_NONE);
    // The second call finds no record and reports it, so callers can tell a real removal from an
    // empty one.
    EXPECT_EQ(object_unregister(a), VEK_ERR_GENERIC);
    EXPECT_EQ(object_findregistered(S("regtest"), S("beta")), nullptr);
    EXPECT_FALSE(a->ob.o_flags & OBJFLAG_REGISTERED);
    EXPECT_NE(object_findregisteredbyptr(&ns, &name, a), VEK_ERR_NONE);
    // name still held alpha from the earlier lookup, so null here shows that a failed lookup
    // clears its output.
    EXPECT_EQ(name, nullptr);

    // a null name is a fresh unique one; the empty name unregisters
    EXPECT_EQ(object_register(S("regtest"), nullptr, a), a);
    object_findregisteredbyptr(&ns, &name, a);
    EXPECT_TRUE(symbol_is_unique(name));
    EXPECT_EQ(object_register(S("regtest"), vek_sym_empty(), a), a);
    EXPECT_EQ(object_isregistered(a), 0);
    // A null name space is refused, but the object is left alone: the test still owns it and frees
    // it next.
    EXPECT_EQ(object_register(nullptr, S("x"), a), nullptr);
    object_free(a);
}

TEST(RegistryNames, TakenNamesAndTheObjFormRefused)
{
    FreeCounter freed;
    counted *first = counted_new(1), *second = counted_new(2);
    ASSERT_EQ(object_register(S("regtest"), S("shared"), first), first);
    // same class: the newcomer goes, the holder answers with one more reference
    EXPECT_EQ(object_register(S("regtest"), S("shared"), second), first);
    // second was freed inside the call and must not be used again. Code that registers has to go
    // on with the returned pointer, not the one it passed in.
    EXPECT_EQ(freed.freed(), 1);
    EXPECT_EQ(object_getrefcount(first), 2);
    object_free(first); // the second holder's free only drops the count
    EXPECT_EQ(freed.freed(), 1);
    EXPECT_EQ(object_findregistered(S("regtest"), S("shared")), first);

    // The refused stranger is freed by the call as well, so the test does not free it.
    object *stranger = (object *)object_alloc(other_class());
    EXPECT_EQ(object_register(S("regtest"), S("shared"), stranger), nullptr); // freed: another class
    EXPECT_EQ(object_findregistered(S("regtest"), S("shared")), first);

    PostCapture posts;
    counted *c = counted_new(3);
    // Unlike the taken name above, this refusal does not free the object, which is why c is freed
    // below.
    EXPECT_EQ(object_register(S("regtest"), S("obj:regtest:x"), c), nullptr);
    EXPECT_TRUE(posts.contains(
        "object_register: trying to register object using single symbol registered object syntax obj:regtest:x",
        POST_KIND_ERROR));
    // The error is posted without an object to blame.
    EXPECT_EQ(posts.lines().front().o, nullptr);
    object_free(c);
    object_free(first);
    EXPECT_EQ(object_findregistered(S("regtest"), S("shared")), nullptr);
    // The three are second, c and first; the stranger is of another class and does not add to the
    // count.
    EXPECT_EQ(freed.freed(), 3);
}

TEST(RegistryNames, UniqueVariantAndTheNameList)
{
    counted *a = counted_new(), *b = counted_new(), *c = counted_new();
    EXPECT_EQ(object_register_unique(S("regtest_u"), S("one"), a), S("one"));
    // Where object_register would free the newcomer over a taken name, this variant keeps b and
    // returns a name made up for it.
    symbol *bn = object_register_unique(S("regtest_u"), S("one"), b);
    ASSERT_NE(bn, nullptr);
    EXPECT_NE(bn, S("one"));
    EXPECT_EQ(object_findregistered(S("regtest_u"), bn), b);
    EXPECT_EQ(object_register_unique(S("regtest_u"), S("other"), b), bn); // already registered: kept
    object_register(S("regtest_u"), S("aardvark"), c);

    long n = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_register_getnames(S("regtest_u"), &n, &names), VEK_ERR_NONE);
    // Asserted rather than expected, because the lines below index into the array.
    ASSERT_EQ(n, 3);
    // aardvark was registered last but is listed first, so the list does not follow the order of
    // registration.
    EXPECT_EQ(names[0], S("aardvark"));
    EXPECT_EQ(names[1], S("one"));
    // The caller owns the array and frees it; the symbols in it are not the caller's to free. An
    // empty list gives a null pointer instead.
    sysmem_freeptr(names);
    EXPECT_EQ(object_register_getnames(S("regtest_empty"), &n, &names), VEK_ERR_NONE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    for (counted *x : {a, b, c})
        object_free(x);
}

// Enough objects to grow the registry's tables several times and crowd their
// slots; a third unregistered and a third freed, scattered and last first:
// every other one is still found by name and by pointer, the rest are not.
TEST(RegistryNames, ManyNamesComeAndGoInAnyOrder)
{
    const int n = 3000;
    std::vector<counted *> objs;
    std::vector<symbol *> names;
    for (int i = 0; i < n; i++) {
        objs.push_back(counted_new(i));
        // 7919 and 3000 share no factor, so i * 7919 % n gives each number below 3000 exactly
        // once, scattered: 0, 1919, 838 and so on. A repeated name would make object_register free
        // the newcomer and fail the assertion below.
        names.push_back(gensym(("regtest_m" + std::to_string(i * 7919 % n)).c_str()));
        ASSERT_EQ(object_register(S("regtest_many"), names[i], objs[i]), objs[i]);
    }
    enum { STAYS, LEAVES, FREED };
    // Index 0 stays, 1 is unregistered, 2 is freed, 3 stays again, which makes 1000 of each.
    auto fate = [](int i) { return i % 3; };
    for (int i = n - 1; i >= 0; i--)
        if (fate(i) == LEAVES) {
            EXPECT_EQ(object_unregister(objs[i]), VEK_ERR_NONE);
        } else if (fate(i) == FREED) {
            object_free(objs[i]);
        }
    for (int i = 0; i < n; i++) {
        // Looking up by name is fine for all three fates, since the symbols outlive the objects.
        EXPECT_EQ(object_findregistered(S("regtest_many"), names[i]), fate(i) == STAYS ? objs[i] : nullptr) << i;
        // A freed object's pointer dangles, so it is not passed on to object_isregistered.
        if (fate(i) != FREED) {
            EXPECT_EQ(object_isregistered(objs[i]), fate(i) == STAYS) << i;
        }
    }
    long count = 0;
    symbol **listed = nullptr;
    ASSERT_EQ(object_register_getnames(S("regtest_many"), &count, &listed), VEK_ERR_NONE);
    EXPECT_EQ(count, n / 3);
    sysmem_freeptr(listed);
    // The middle third was unregistered but not freed, so it is still the test's to free along
    // with those that stayed.
    for (int i = 0; i < n; i++)
        if (fate(i) != FREED)
            object_free(objs[i]);
}

TEST(RegistryNames, SingleSymbolForm)
{
    counted *a = counted_new();
    object_register(S("regtest_s"), S("thing"), a);
    EXPECT_EQ(reg_object_singlesym(S("regtest_s"), S("thing")), S("obj:regtest_s:thing"));
    // The combined symbol is given only for a registered name; it is not just text joined
    // together.
    EXPECT_EQ(reg_object_singlesym(S("regtest_s"), S("nothing")), nullptr);
    EXPECT_EQ(reg_object_singlesymbyptr(a), S("obj:regtest_s:thing"));
    // A lookup also accepts the combined symbol, provided that the name space passed with it
    // agrees; the next lookup, with another one, must fail and post one error.
    EXPECT_EQ(object_findregistered(S("regtest_s"), S("obj:regtest_s:thing")), a);

    PostCapture posts;
    EXPECT_EQ(object_findregistered(S("elsewhere"), S("obj:regtest_s:thing")), nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);

    symbol *ns = nullptr, *name = nullptr;
    void *found = nullptr;
    EXPECT_EQ(reg_object_singlesym_split_resolve(S("obj:regtest_s:thing"), &ns, &name, &found), VEK_ERR_NONE);
    EXPECT_EQ(ns, S("regtest_s"));
    EXPECT_EQ(name, S("thing"));
    EXPECT_EQ(found, a);
    // In turn: a name nobody holds, no obj: prefix, no second colon, an empty name space and an
    // empty name.
    for (const char *bad : {"obj:regtest_s:nothing", "regtest_s:thing", "obj:nocolon", "obj::thing", "obj:regtest_s:"})
        EXPECT_EQ(reg_object_singlesym_split_resolve(S(bad), &ns, &name, &found), VEK_ERR_GENERIC) << bad;
    object_free(a);
    // a is pointed at a new, unregistered object inside the argument, as the old one is already
    // freed.
    EXPECT_EQ(reg_object_singlesymbyptr(a = counted_new()), nullptr);
    object_free(a);
}

// The stamp moves whenever an attachment begins or ends, and with nothing else.
TEST(RegistryAttach, TheAttachmentStampMovesWithEveryAttachment)
{
    std::vector<std::string> log;
    client *c = client_new(1, &log);
    client *other = client_new(2, &log);
    counted *server = counted_new();
    object_register(S("regtest_a"), S("stamped"), server);
    // Checked before this test attaches anything, so the stamp may not be zero even then.
    EXPECT_NE(object_attachments_stamp(), 0u);
    struct step {
        const char *name;
        bool moves;
        std::function<void()> run;
    };
    // The steps build on one another and must run in this order: each repeated attach or detach
    // relies on the step before it. Freeing either side of an attachment ends it, so both frees
    // move the stamp.
    const step steps[] = {
        {"attach", true, [&] { object_attach_byptr(c, server); }},
        {"attach again", false, [&] { object_attach_byptr(c, server); }},
        {"count and notify", false, [&] { object_attached_count(server); object_notify(server, S("hello"), nullptr); }},
        {"detach", true, [&] { object_detach_byptr(c, server); }},
        {"detach again", false, [&] { object_detach_byptr(c, server); }},
        {"attach another", true, [&] { object_attach_byptr(other, server); }},
        {"client freed", true, [&] { object_free(other); }},
        {"attach for the free", true, [&] { object_attach_byptr(c, server); }},
        {"server freed", true, [&] { object_free(server); }},
    };
    for (const step &st : steps) {
        unsigned long before = object_attachments_stamp();
        st.run();
        // Only whether the stamp changed matters, not by how much.
        EXPECT_EQ(object_attachments_stamp() != before, st.moves) << st.name;
    }
    // other and server were freed by the steps, which leaves c alone.
    object_free(c);
}

TEST(RegistryAttach, QuietClientsMissOnlyNoticesToWatchers)
{
    std::vector<std::string> log;
    client *q = client_new(1, &log);
    client *w = client_new(2, &log);
    counted *server = counted_new();
    object_register(S("regtest_a"), S("quiet"), server);
    struct step {
        const char *name;
        std::function<void()> run;
        std::vector<std::string> heard;
    };
    auto all = [&] { object_notify(server, S("all"), nullptr); };
    auto watched = [&] { object_notify_watchers(server, S("watch"), nullptr); };
    // The steps share one state, so their order matters. A quiet attach never turns a watcher
    // quiet, while a plain attach turns a quiet client into a watcher. In the fifth step q comes
    // back after its detach and so hears after w; being quiet does not spare it the two notices
    // about the free.
    const step steps[] = {
        {"quiet, then plain", [&] { object_attach_byptr_quiet(q, server); object_attach_byptr(w, server); all(); watched(); },
         {"1:quiet:all", "2:quiet:all", "2:quiet:watch"}},
        {"quiet again stays quiet", [&] { object_attach_byptr_quiet(q, server); watched(); }, {"2:quiet:watch"}},
        {"a watcher attached quietly still watches", [&] { object_attach_byptr_quiet(w, server); watched(); },
         {"2:quiet:watch"}},
        {"detached quietly", [&] { object_detach_byptr(q, server); all(); }, {"2:quiet:all"}},
        {"quiet, then plainly", [&] { object_attach_byptr_quiet(q, server); object_attach_byptr(q, server); watched(); },
         {"2:quiet:watch", "1:quiet:watch"}},
        {"quiet hears the free", [&] { object_detach_byptr(q, server); object_attach_byptr_quiet(q, server); object_free(server); },
         {"2:quiet:willfree", "1:quiet:willfree", "2:quiet:free", "1:quiet:free"}},
    };
    for (const step &st : steps) {
        // Emptied before each step, so that heard lists only what that step caused.
        log.clear();
        st.run();
        EXPECT_EQ(log, st.heard) << st.name;
    }
    // The last step already freed the server.
    object_free(q);
    object_free(w);

    // past the sixteen kept on the stack: every third is quiet
    counted *busy = counted_new();
    object_register(S("regtest_a"), S("busy"), busy);
    std::vector<client *> many;
    std::vector<std::string> expected;
    for (long i = 0; i < 40; i++) {
        many.push_back(client_new(i, &log));
        // Clients 0, 3 and so on up to 39 are quiet: 14 of the 40, which leaves 26 watchers
        // expected in order of attachment.
        if (i % 3 == 0)
            object_attach_byptr_quiet(many.back(), busy);
        else {
            object_attach_byptr(many.back(), busy);
            expected.push_back(std::to_string(i) + ":busy:watch");
        }
    }
    log.clear();
    object_notify_watchers(busy, S("watch"), nullptr);
    EXPECT_EQ(log, expected);
    log.clear();
    object_notify(busy, S("all"), nullptr);
    // A plain notify reaches the quiet ones too.
    EXPECT_EQ(log.size(), 40u);
    // Quiet attachments are detached by the same call as plain ones and count as real ones.
    for (client *c : many)
        EXPECT_EQ(object_detach_byptr(c, busy), VEK_ERR_NONE);
    EXPECT_EQ(object_attached_count(busy), 0);
    object_free(busy);
    for (client *c : many)
        object_free(c);
}

/* Attaching with registration names a server only when it has no name:
 * one never named, one named, and one whose name was taken away again. */
TEST(RegistryAttach, AttachingWithRegistrationNamesOnlyAServerWithoutAName)
{
    std::vector<std::string> log;
    client *c = client_new(1, &log);
    counted *never = counted_new(), *named = counted_new(), *unnamed = counted_new();
    object_register(S("regtest_r"), S("kept"), named);
    object_register(S("regtest_r"), S("dropped"), unnamed);
    // Leaves the server alive but without a name, which must be treated like one never named.
    object_unregister(unnamed);
    const struct {
        counted *server;
        symbol *name; /* null: a fresh unique name */
    } cases[] = {{never, nullptr}, {named, S("kept")}, {unnamed, nullptr}};
    for (const auto &k : cases) {
        // A name already there is kept; otherwise the server gets a fresh unique one in the name
        // space given.
        EXPECT_EQ(object_attach_byptr_register(c, k.server, S("regtest_r")), VEK_ERR_NONE);
        symbol *ns = nullptr, *name = nullptr;
        ASSERT_EQ(object_findregisteredbyptr(&ns, &name, k.server), VEK_ERR_NONE);
        EXPECT_EQ(ns, S("regtest_r"));
        if (k.name)
            EXPECT_EQ(name, k.name);
        else
            EXPECT_TRUE(symbol_is_unique(name)) << name->name;
        EXPECT_EQ(object_findregistered(S("regtest_r"), name), k.server);
        EXPECT_EQ(object_attached_count(k.server), 1);
        // object_register_unique returns the existing name of a registered object, so asking for a
        // fresh one here shows that nothing was renamed.
        EXPECT_EQ(object_register_unique(S("regtest_r"), nullptr, k.server), name); // named once only
    }
    // The name once taken away does not come back with the new registration.
    EXPECT_EQ(object_findregistered(S("regtest_r"), S("dropped")), nullptr);
    for (counted *server : {never, named, unnamed})
        object_free(server);
    object_free(c);
}

TEST(RegistryAttach, UnregisteredServersAreRefused)
{
    std::vector<std::string> log;
    client *c = client_new(1, &log);
    counted *server = counted_new();
    PostCapture posts;
    // Plain attaching needs a registered server, and the error names the classes of both sides; a
    // null client below has its own error code.
    EXPECT_EQ(object_attach_byptr(c, server), VEK_ERR_GENERIC);
    EXPECT_TRUE(posts.contains("object_attach_byptr: test_counted is not registered. trying to attach regtest_client",
                               POST_KIND_ERROR));
    EXPECT_EQ(object_attach_byptr(nullptr, server), VEK_ERR_INVALID_PTR);
    // This variant registers the server first, under a generated name, and then attaches.
    EXPECT_EQ(object_attach_byptr_register(c, server, S("regtest_a")), VEK_ERR_NONE);
    EXPECT_EQ(object_isregistered(server), 1);
    EXPECT_EQ(object_attached_count(server), 1);
    // Attaching twice counts as success but adds no second record.
    EXPECT_EQ(object_attach_byptr(c, server), VEK_ERR_NONE); // once only
    EXPECT_EQ(object_attached_count(server), 1);
    counted *second = counted_new(); // attached elsewhere too, still once to each
    object_register(S("regtest_a"), S("second"), second);
    EXPECT_EQ(object_attach_byptr(c, second), VEK_ERR_NONE);
    EXPECT_EQ(object_attach_byptr(c, second), VEK_ERR_NONE);
    // c's newest attachment is now to second, so a check against the latest one alone would miss
    // that server is attached already.
    EXPECT_EQ(object_attach_byptr(c, server), VEK_ERR_NONE);
    EXPECT_EQ(object_attached_count(second), 1);
    EXPECT_EQ(object_attached_count(server), 1);
    // Freeing one server must leave the client's attachment to the other intact, as the detach
    // that follows shows.
    object_free(second);
    EXPECT_EQ(object_detach_byptr(c, server), VEK_ERR_NONE);
    EXPECT_EQ(object_detach_byptr(c, server), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attached_count(server), 0);

    symbol *ns = nullptr, *name = nullptr;
    // The name was generated above, so it has to be looked up before the calls by name can use it.
    object_findregisteredbyptr(&ns, &name, server);
    EXPECT_EQ(object_attach(ns, name, c), server);
    // By name, a missing server gives null from attach and an error from detach.
    EXPECT_EQ(object_attach(ns, S("regtest_nobody"), c), nullptr);
    EXPECT_EQ(object_detach(ns, name, c), VEK_ERR_NONE);
    EXPECT_EQ(object_detach(ns, S("regtest_nobody"), c), VEK_ERR_GENERIC);
    object_free(server);
    object_free(c);
}

// Attachments are once only whichever side holds the longer list: a client
// of many servers (as a hub is) beside servers of many clients.
TEST(RegistryAttach, OnceOnlyFromEitherSide)
{
    std::vector<std::string> log;
    // hub will hold six servers with one client each, apart from servers[0], which has three
    // clients. The pair of hub and servers[0] is thus long on both sides.
    client *hub = client_new(1, &log), *other = client_new(2, &log), *third = client_new(3, &log);
    std::vector<counted *> servers;
    for (int i = 0; i < 6; i++) {
        servers.push_back(counted_new());
        object_register(S("regtest_a"), S(("many" + std::to_string(i)).c_str()), servers.back());
        EXPECT_EQ(object_attach_byptr(hub, servers.back()), VEK_ERR_NONE);
    }
    EXPECT_EQ(object_attach_byptr(other, servers[0]), VEK_ERR_NONE);
    EXPECT_EQ(object_attach_byptr(third, servers[0]), VEK_ERR_NONE);
    for (int round = 0; round < 2; round++)
        for (client *c : {hub, other, third})
            for (counted *s : servers)
                if (c == hub || s == servers[0]) {
                    EXPECT_EQ(object_attach_byptr(c, s), VEK_ERR_NONE);
                }
    EXPECT_EQ(object_attached_count(servers[0]), 3);
    for (size_t i = 1; i < servers.size(); i++)
        EXPECT_EQ(object_attached_count(servers[i]), 1);
    EXPECT_EQ(object_detach_byptr(hub, servers[0]), VEK_ERR_NONE);
    EXPECT_EQ(object_detach_byptr(hub, servers[0]), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attached_count(servers[0]), 2);
    // A detached client that returns loses its old place and hears last, which the log below shows
    // as 2, 3, 1.
    EXPECT_EQ(object_attach_byptr(hub, servers[0]), VEK_ERR_NONE); // back once, last
    EXPECT_EQ(object_attached_count(servers[0]), 3);
    object_notify(servers[0], S("ping"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"2:many0:ping", "3:many0:ping", "1:many0:ping"}));
    for (counted *s : servers)
        object_free(s);
    for (client *c : {hub, other, third})
        object_free(c);
}

// Detaching from long lists, at either end, near one and in the middle, with
// some coming back: the clients left hear in the order they attached, the
// counts follow, and what is not attached is refused from either side.
TEST(RegistryAttach, DetachingKeepsTheOrderOfTheRest)
{
    std::vector<std::string> log;
    counted *server = counted_new();
    object_register(S("regtest_d"), S("srv"), server);
    client *hub = client_new(0, &log);
    std::vector<counted *> others;
    std::vector<client *> clients;
    // The expected state kept beside the real one; each attach and detach below must be mirrored
    // here.
    std::vector<long> model; /* ids attached to server, in order */
    for (long i = 1; i <= 60; i++) {
        clients.push_back(client_new(i, &log));
        EXPECT_EQ(object_attach_byptr(clients.back(), server), VEK_ERR_NONE);
        model.push_back(i);
        others.push_back(counted_new());
        object_register(S("regtest_d"), S(("o" + std::to_string(i)).c_str()), others.back());
        // Gives hub sixty servers, so the later detaches also have a long list to search on the
        // client's side.
        EXPECT_EQ(object_attach_byptr(hub, others.back()), VEK_ERR_NONE);
    }
    // Compares what the clients hear with the model, order included, and the count with its size.
    auto expect_order = [&] {
        log.clear();
        object_notify(server, S("ping"), nullptr);
        std::vector<std::string> want;
        for (long id : model)
            want.push_back(std::to_string(id) + ":srv:ping");
        EXPECT_EQ(log, want);
        EXPECT_EQ(object_attached_count(server), (long)model.size());
    };
    // Takes a position in the model, not an id, and returns the id so that the caller can attach
    // that client again. The second detach must fail, which shows that the first removed the only
    // record.
    auto detach = [&](size_t at) { /* the model's entry at */
        // Read before the erase, which shifts later entries. Ids start at 1 while clients starts
        // at 0, hence the minus one below.
        long id = model[at];
        EXPECT_EQ(object_detach_byptr(clients[id - 1], server), VEK_ERR_NONE);
        EXPECT_EQ(object_detach_byptr(clients[id - 1], server), VEK_ERR_GENERIC);
        model.erase(model.begin() + at);
        return id;
    };
    /* front, back, second, second last, middle, and twenty from the front */
    for (int i = 0; i < 25; i++) {
        size_t n = model.size();
        // With i = 0 to 3 the ids taken are 1, 60, 3 and 58, and 58 then comes back at the end.
        // Six of the 25 return in all, so 41 remain and none of these positions can run below
        // zero.
        size_t at[] = {0, n - 1, 1, n - 2, n / 2};
        long id = detach(at[i % 5]);
        if (i % 4 == 3) { /* comes back last */
            EXPECT_EQ(object_attach_byptr(clients[id - 1], server), VEK_ERR_NONE);
            model.push_back(id);
        }
        expect_order();
    }
    // Takes the remaining clients from the front until three are left, so the lists shrink from
    // long to short.
    while (model.size() > 3)
        detach(0);
    expect_order();
    /* the hub's long list of servers, from both ends and the middle */
    for (size_t at : {size_t(0), size_t(59), size_t(30), size_t(1), size_t(29)}) {
        EXPECT_EQ(object_detach_byptr(hub, others[at]), VEK_ERR_NONE);
        EXPECT_EQ(object_detach_byptr(hub, others[at]), VEK_ERR_GENERIC);
        EXPECT_EQ(object_attached_count(others[at]), 0);
    }
    for (size_t i = 0; i < others.size(); i++)
        EXPECT_EQ(object_attached_count(others[i]), (i == 0 || i == 59 || i == 30 || i == 1 || i == 29) ? 0 : 1);
    // Both objects have attachments, but not to each other, so having records is not enough for a
    // detach to succeed.
    EXPECT_EQ(object_detach_byptr(hub, server), VEK_ERR_GENERIC);
    EXPECT_EQ(object_detach_byptr(clients[0], others[5]), VEK_ERR_GENERIC);
    // Freed with three clients still attached; the clients themselves never had any, so none may
    // carry the mark afterwards.
    object_free(server);
    for (client *c : clients)
        EXPECT_EQ(c->ob.o_flags & OBJFLAG_HASCLIENTS, 0);
    for (counted *o : others)
        object_free(o);
    for (client *c : clients)
        object_free(c);
    object_free(hub);
}

TEST(RegistryNotify, InAttachmentOrderWithTheSendersName)
{
    std::vector<std::string> log;
    counted *server = counted_new();
    object_register(S("regtest_n"), S("srv"), server);
    client *a = client_new(1, &log), *b = client_new(2, &log), *c = client_new(3, &log);
    // Attached in an order that differs from both ids and creation, so following either of those
    // would fail the test.
    for (client *x : {b, a, c})
        object_attach_byptr(x, server);
    EXPECT_EQ(object_notify(server, S("modified"), nullptr), VEK_ERR_NONE);
    EXPECT_EQ(log, (std::vector<std::string>{"2:srv:modified", "1:srv:modified", "3:srv:modified"}));
    // A null sender is an error, while a sender without clients or even a name, as quiet is below,
    // is not.
    EXPECT_EQ(object_notify(nullptr, S("modified"), nullptr), VEK_ERR_GENERIC);
    counted *quiet = counted_new();
    EXPECT_EQ(object_notify(quiet, S("modified"), nullptr), VEK_ERR_NONE); // no clients: nothing
    object_free(quiet);

    // freeing: "willfree", then "free" with the name, then nobody is attached
    log.clear();
    object_free(server);
    // All clients hear willfree before the first hears free, and the server's name is still known
    // in both rounds.
    EXPECT_EQ(log, (std::vector<std::string>{"2:srv:willfree", "1:srv:willfree", "3:srv:willfree", "2:srv:free",
                                             "1:srv:free", "3:srv:free"}));
    EXPECT_EQ(object_findregistered(S("regtest_n"), S("srv")), nullptr);
    for (client *x : {a, b, c}) {
        // A client carries neither mark, since it was never registered and nobody attached to it.
        EXPECT_EQ(x->ob.o_flags & (OBJFLAG_REGISTERED | OBJFLAG_HASCLIENTS), 0);
        object_free(x);
    }
}

TEST(RegistryNotify, ClientsMayDetachOrFreeTheSenderMidway)
{
    std::vector<std::string> log;
    counted *server = counted_new();
    object_register(S("regtest_m"), S("srv"), server);
    client *a = client_new(1, &log), *b = client_new(2, &log), *c = client_new(3, &log);
    for (client *x : {a, b, c})
        object_attach_byptr(x, server);
    // a detaches b (which then hears nothing) and itself
    a->action = [](client *self, void *sender) {
        object_detach_byptr(self->target, sender);
        object_detach_byptr(self, sender);
    };
    a->target = b;
    // The log shows that b, detached before its turn, is skipped, while c still gets its turn
    // although two entries left the list during the round.
    object_notify(server, S("ping"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"1:srv:ping", "3:srv:ping"}));

    // c frees the sender from inside its notify: the rest is skipped safely
    client *d = client_new(4, &log);
    // By now only c and d are attached to the server.
    object_attach_byptr(d, server);
    c->action = [](client *self, void *sender) {
        // Must come before the free: freeing the sender notifies this same client again, and the
        // action would otherwise run inside itself and free the sender once more.
        self->action = nullptr;
        object_free(sender);
    };
    log.clear();
    object_notify(server, S("ping"), nullptr);
    // d gets no ping because the sender is gone before its turn, yet it does hear both notices of
    // the free. They come after 3:srv:ping, as they happen inside that call.
    EXPECT_EQ(log, (std::vector<std::string>{"3:srv:ping", "3:srv:willfree", "4:srv:willfree", "3:srv:free",
                                             "4:srv:free"}));
    // The server is missing here because c's action has freed it.
    for (client *x : {a, b, c, d})
        object_free(x);
}

TEST(RegistryNotify, FreedClientsAreDetachedFirst)
{
    std::vector<std::string> log;
    counted *server = counted_new();
    object_register(S("regtest_f"), S("srv"), server);
    client *gone = client_new(1, &log), *stays = client_new(2, &log);
    object_attach_byptr(gone, server);
    object_attach_byptr(stays, server);
    // Freeing a client ends its attachments, so the server holds no pointer to it when the next
    // notice goes out.
    object_free(gone);
    EXPECT_EQ(object_attached_count(server), 1);
    object_notify(server, S("ping"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"2:srv:ping"}));

    // unregistered while a client stays: freeing still tells it and lets go
    object_unregister(server);
    log.clear();
    object_free(server);
    EXPECT_EQ(log, (std::vector<std::string>{"2:-:willfree", "2:-:free"}));
    // a client that lets go of its server after that server was freed: the
    // registry answers from its records and reads nothing of the freed server
    EXPECT_EQ(object_detach_byptr(stays, server), VEK_ERR_GENERIC);
    object_free(stays);
}

namespace {
t_vek_err loud_notify(client *x, symbol *, symbol *msg, void *, void *)
{
    // Logs loud where client_notify logs the sender's name, so each line shows which of the two
    // methods ran.
    x->log->push_back(std::to_string(x->id) + ":loud:" + msg->name);
    return VEK_ERR_NONE;
}
} // namespace

// Each notice reaches the "notify" a client answers at that moment: after
// its class replaces the method, gets its own, or inherits one.
TEST(RegistryNotify, TheNotifyAClientAnswersNowIsCalled)
{
    std::vector<std::string> log;
    counted *server = counted_new();
    object_register(S("regtest_w"), S("srv"), server);
    // Made for this test alone and not shared, because its methods change and the class is freed
    // at the end.
    vekclass *k = class_new("regtest_changing", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
    class_addmethod(k, (method)client_notify, "notify", ATOM_CANT, 0);
    // Starts with no notify at all, so c is attached but hears nothing of one and two.
    vekclass *heir = class_new("regtest_heir", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
    // Allocated directly, since client_new would use the shared class; log and id are therefore
    // set by hand, before the first notice.
    client *a = (client *)object_alloc(k), *b = (client *)object_alloc(k), *c = (client *)object_alloc(heir);
    for (client *x : {a, b, c}) {
        x->log = &log;
        object_attach_byptr(x, server);
    }
    a->id = 1, b->id = 2, c->id = 3;
    object_notify(server, S("one"), nullptr);
    class_addmethod(k, (method)loud_notify, "notify", ATOM_CANT, 0);
    object_notify(server, S("two"), nullptr);
    // Added to the object b alone; a keeps its class's loud method.
    object_addmethod(b, (method)client_notify, "notify", ATOM_CANT, 0);
    // c now inherits loud_notify from k. In round three a is loud by its class, b uses its own
    // method, and c appears for the first time.
    class_setsuperclass(heir, k);
    object_notify(server, S("three"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"1:srv:one", "2:srv:one", "1:loud:two", "2:loud:two", "1:loud:three",
                                             "2:srv:three", "3:loud:three"}));
    // Objects go before their classes, and heir goes before k, its superclass.
    for (client *x : {a, b, c})
        object_free(x);
    object_free(server);
    class_free(heir);
    class_free(k);
}

namespace {
// Counted across all threads at once, so it has to be atomic.
std::atomic<long> s_heard{0};
t_vek_err ear_notify(object *, symbol *, symbol *, void *, void *)
{
    s_heard++;
    return VEK_ERR_NONE;
}
} // namespace

TEST(RegistryThreads, ConcurrentNamesAndNotices)
{
    constexpr int kThreads = 6, kRounds = 300;
    static vekclass *ear = [] {
        vekclass *k = class_new("regtest_ear", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)ear_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    // Set back to zero so that the total also holds when the test runs more than once in a
    // process.
    s_heard = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t] {
            object *listener = (object *)object_alloc(ear);
            for (int i = 0; i < kRounds; i++) {
                counted *x = counted_new();
                // The thread number keeps threads off each other's names. The seven names of a
                // thread come round again, but x is freed each round, so a name is free by then;
                // otherwise object_register would hand back the old holder and free x.
                std::string name = "regtest_t" + std::to_string(t) + "_" + std::to_string(i % 7);
                object_register(S("regtest_threads"), S(name.c_str()), x);
                object_attach_byptr(listener, x);
                object_notify(x, S("ping"), nullptr);
                // The result is unused; the call adds lookups that run while other threads
                // register and free.
                object_findregistered(S("regtest_threads"), S(name.c_str()));
                object_free(x);
            }
            object_free(listener);
        });
    for (auto &t : threads)
        t.join();
    // 6 threads times 300 rounds times 3 notices makes 5400; a lost or doubled notice changes the
    // sum.
    EXPECT_EQ(s_heard.load(), (long)kThreads * kRounds * 3); // ping, willfree, free
    long n = 0;
    symbol **names = nullptr;
    object_register_getnames(S("regtest_threads"), &n, &names);
    // Each object was freed by its own thread, so no name may be left behind.
    EXPECT_EQ(n, 0);
    sysmem_freeptr(names);
}

TEST(RegistryShutdown, TearsDownWhateverIsLeft)
{
    // The body runs in a child process, so shutting the registry down there leaves the one used by
    // the other tests alone. The child exits with 0 only if the name and the attachment are gone
    // and the log is empty, meaning that neither the shutdown nor the later frees sent a notice.
    EXPECT_EXIT(
        {
            std::vector<std::string> log;
            counted *server = counted_new();
            object_register(S("regtest_down"), S("srv"), server);
            client *c = client_new(1, &log);
            object_attach_byptr(c, server);
            obex_shutdown();
            // objects are not touched (some may be freed already): a live one's
            // marks stay, and its free finds no record to undo
            bool ok = object_findregistered(S("regtest_down"), S("srv")) == nullptr &&
                      object_attached_count(server) == 0;
            object_free(server); // no notices, no stale records
            object_free(c);
            _exit(ok && log.empty() ? 0 : 1); // skip exit-time leak checks: the parent's objects are orphaned here
        },
        testing::ExitedWithCode(0), "");
}
