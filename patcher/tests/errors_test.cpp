// Obtrusive errors: which patcher's list an error joins (its own, or the
// nearest ancestor showing a window), duplicate suppression, reading and
// clearing entries with their owners told, the patcher messages that post
// them, and clicked links that address the application object (only with
// the messages the system's own errors link to).
#include "patcher/jpatcher_files.h"
#include "patcher/tests/docfixtures.h"
#include "tests/support/posts.h"

using namespace dtest;

namespace {

// A window view: "visible" and "viewownswindow" attributes; counts "vis".
struct WinView {
    // The header must stay the first member: the code casts between WinView pointers and plain
    // object pointers.
    object ob;
    char visible, ownswindow;
    long raised;
};
// Null until classes() has run, which is also how that function knows whether its work is done.
vekclass *s_winview;

void winview_vis(WinView *v) { v->raised++; }

// Counts what it is told: "errordismissed" params, notifications and messages.
struct Listener {
    object ob;
    // Held by pointer because object_alloc hands out raw memory and runs no C++ constructor;
    // listener() creates the vector and free_listener() deletes it.
    std::vector<std::string> *heard;
};
vekclass *s_listener;

void listener_dismissed(Listener *l, long param) { l->heard->push_back("errordismissed " + std::to_string(param)); }
void listener_notify(Listener *l, symbol *, symbol *msg, void *, void *) { l->heard->push_back(msg->name); }
// Records the number of arguments, not their values, so a message without arguments is kept as its
// name and 0.
void listener_any(Listener *l, symbol *s, long argc, atom *) { l->heard->push_back(std::string(s->name) + " " + std::to_string(argc)); }

void classes()
{
    // Both classes are made in the same call, so testing one pointer covers both, and a class name
    // is registered just once however many tests ask for it.
    if (s_winview)
        return;
    s_winview = class_new("perrview", nullptr, nullptr, sizeof(WinView), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_winview, (method)winview_vis, "vis", 0);
    class_addattr(s_winview, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr, offsetof(WinView, visible)));
    class_addattr(s_winview,
                  attr_offset_new("viewownswindow", gensym("char"), 0, nullptr, nullptr, offsetof(WinView, ownswindow)));
    class_register(gensym("nobox"), s_winview);
    s_listener = class_new("perrlistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_listener, (method)listener_dismissed, "errordismissed", ATOM_CANT, 0);
    class_addmethod(s_listener, (method)listener_notify, "notify", ATOM_CANT, 0);
    class_addmethod(s_listener, (method)listener_any, "anything", ATOM_GIMME, 0);
    class_register(gensym("nobox"), s_listener);
}

// Links a view to the patcher, shown or hidden as asked. The caller must pass it to close() before
// freeing the patcher.
WinView *window(_jpatcher *p, bool visible)
{
    classes();
    WinView *v = (WinView *)object_alloc(s_winview);
    // The flags are set before the view is linked, so the patcher cannot read them unset.
    // ownswindow is 1 in each view made here, which leaves visibility as the one thing a test
    // varies.
    v->visible = visible, v->ownswindow = 1, v->raised = 0;
    jpatcher_linkview(p, v);
    return v;
}

void close(_jpatcher *p, WinView *v)
{
    // Unlinked first, so that the patcher is not left with a pointer to a freed view.
    jpatcher_unlinkview(p, v);
    object_free(v);
}

Listener *listener()
{
    classes();
    Listener *l = (Listener *)object_alloc(s_listener);
    l->heard = new std::vector<std::string>;
    return l;
}

void free_listener(Listener *l)
{
    // The vector is reached through the object, so it has to go first. Tests must compare what was
    // heard before they call this.
    delete l->heard;
    object_free(l);
}

std::string message_at(_jpatcher *p, long index)
{
    const char *text = nullptr;
    return jpatcher_get_obtrusiveerror(p, index, nullptr, &text, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 && text
               ? text
               : "<none>";
}

_jpatcher *nested()
{
    // Both levels use the id "obj-1", but a lookup goes through one given patcher: in the outer
    // one it finds the subpatcher box, in the inner one the pemit box.
    std::string inner = body({newobj("obj-1", "pemit", 0, 0)}, {});
    return load(document({subpatcher("obj-1", "p inner", 20, 20, inner)}, {}));
}

_jpatcher *inner_of(_jpatcher *p) { return (_jpatcher *)jbox_get_object(box(p, "obj-1")); }

} // namespace

TEST(ObtrusiveErrors, OneEntryPerMessageAndListenersTold)
{
    _jpatcher *p = load(document({}, {}));
    Listener *l = listener();
    object_attach_byptr(l, p);
    jpatcher_error_obtrusive(p, nullptr, "missing external", nullptr, nullptr, nullptr);
    // Differs from the entry before only in its link text. The message text decides what counts as
    // a duplicate, so no entry is added.
    jpatcher_error_obtrusive(p, nullptr, "missing external", "other link", nullptr, nullptr);
    jpatcher_error_obtrusive(p, nullptr, "second", nullptr, nullptr, nullptr);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p), 2);
    EXPECT_EQ(message_at(p, 0), "missing external");
    EXPECT_EQ(message_at(p, 1), "second");
    EXPECT_EQ(message_at(p, 2), "<none>");
    // Three errors were posted but two notices heard: the suppressed duplicate is not announced
    // either.
    EXPECT_EQ(*l->heard, (std::vector<std::string>{"obtrusiveerror", "obtrusiveerror"}));
    EXPECT_EQ(jpatcher_obtrusiveerror_count(nullptr), 0);
    // Detached while both objects still exist; freeing the listener first would leave the patcher
    // with a client that is gone.
    object_detach_byptr(l, p);
    free_listener(l);
    object_free(p);
}

TEST(ObtrusiveErrors, ShownInTheNearestWindowUpTheTree)
{
    // One row per combination of visible windows, with the list the entry must join and how often
    // each view must be raised.
    struct placecase {
        bool topwindow, innerwindow;
        bool ontop;     // the entry joins the top patcher's list
        long topraised, innerraised;
    } cases[] = {
        {true, false, true, 1, 0},   // a closed subpatcher: the top window, raised
        {true, true, false, 0, 1},   // its own window
        {false, false, false, 0, 0}, // no window anywhere: its own list, nothing raised
    };
    for (const placecase &c : cases) {
        SCOPED_TRACE(std::to_string(c.topwindow) + std::to_string(c.innerwindow));
        // A fresh tree for each row, so entries and raise counts start at zero.
        _jpatcher *p = nested();
        _jpatcher *in = inner_of(p);
        ASSERT_NE(in, nullptr);
        // Both patchers get a view in each row, even when it is hidden. The first row therefore
        // shows that a linked but invisible view does not count as a window.
        WinView *top = window(p, c.topwindow), *own = window(in, c.innerwindow);
        jpatcher_error_obtrusive(in, nullptr, "where am I", nullptr, nullptr, nullptr);
        EXPECT_EQ(jpatcher_obtrusiveerror_count(p), c.ontop ? 1 : 0);
        EXPECT_EQ(jpatcher_obtrusiveerror_count(in), c.ontop ? 0 : 1);
        EXPECT_EQ(top->raised, c.topraised);
        EXPECT_EQ(own->raised, c.innerraised);
        // The views are closed before the patcher is freed, since freeing the outer patcher also
        // ends the inner one they are linked to.
        close(in, own);
        close(p, top);
        object_free(p);
    }
}

TEST(ObtrusiveErrors, NoRaiseKeepsTheOwnWindowBack)
{
    _jpatcher *p = load(document({}, {}));
    WinView *v = window(p, true);
    // The final 1 holds back the raise. The window is visible, so without it the view would count
    // one, as in the rows of the test before.
    jpatcher_error_obtrusive_owner_options(p, nullptr, "quiet", nullptr, 0, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(v->raised, 0);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p), 1);
    close(p, v);
    object_free(p);
}

TEST(ObtrusiveErrors, ReadingAndClearingEntries)
{
    _jpatcher *p = load(document({}, {}));
    Listener *owner = listener();
    // Subject and owner are different objects here, so a mix-up of the two when reading the entry
    // back would show.
    jpatcher_error_obtrusive_owner(p, p, "with owner", owner, 42, "More", "vek:thing", gensym("kind-a"));
    jpatcher_error_obtrusive(p, nullptr, "plain", nullptr, nullptr, gensym("kind-b"));

    void *subject = nullptr, *who = nullptr;
    const char *message = nullptr, *link = nullptr, *target = nullptr;
    long param = -1;
    symbol *id = nullptr;
    ASSERT_EQ(jpatcher_get_obtrusiveerror(p, 0, &subject, &message, &who, &param, &link, &target, &id), 0);
    EXPECT_EQ(subject, p);
    EXPECT_EQ(who, owner);
    EXPECT_EQ(param, 42);
    EXPECT_STREQ(message, "with owner");
    EXPECT_STREQ(link, "More");
    EXPECT_STREQ(target, "vek:thing");
    EXPECT_EQ(id, gensym("kind-a"));
    // without the object out pointer the owner and param are not filled
    who = nullptr, param = -1;
    EXPECT_EQ(jpatcher_get_obtrusiveerror(p, 0, nullptr, nullptr, &who, &param, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(who, nullptr);
    EXPECT_EQ(param, -1);
    // Two entries exist, so index 5 is past the end and the read reports -1.
    EXPECT_EQ(jpatcher_get_obtrusiveerror(p, 5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);

    // An id that no entry carries gives -1 and removes nothing.
    EXPECT_EQ(jpatcher_clear_obtrusiveerror_matching_dontshowid(p, gensym("kind-c")), -1);
    EXPECT_EQ(jpatcher_clear_obtrusiveerror_matching_dontshowid(p, gensym("kind-b")), 0);
    // Clearing by id took out the second entry, so the first keeps index 0.
    EXPECT_EQ(message_at(p, 0), "with owner");
    jpatcher_clear_obtrusiveerror(p, 0);
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p), 0);
    // Told once, with the param given when the error was posted. Reading the entry and clearing
    // the ownerless one sent this listener nothing.
    EXPECT_EQ(*owner->heard, std::vector<std::string>{"errordismissed 42"});
    jpatcher_clear_obtrusiveerror(p, 0); // nothing left: nothing happens
    EXPECT_EQ(jpatcher_clear_obtrusiveerror_matching_dontshowid(nullptr, gensym("kind-a")), -1);
    free_listener(owner);
    object_free(p);
}

TEST(ObtrusiveErrors, FreeingThePatcherDismissesEveryEntry)
{
    _jpatcher *p = load(document({}, {}));
    Listener *owner = listener();
    jpatcher_error_obtrusive_owner(p, p, "first", owner, 1, nullptr, nullptr, gensym("kind-a"));
    jpatcher_error_obtrusive_owner(p, p, "second", owner, 2, nullptr, nullptr, gensym("kind-b"));
    // The owner has to outlive the patcher, because the dismissals are sent to it during this
    // call.
    object_free(p);
    // Dismissed in the order the errors were posted, each with its own param.
    EXPECT_EQ(*owner->heard, (std::vector<std::string>{"errordismissed 1", "errordismissed 2"}));
    free_listener(owner);
}

TEST(ObtrusiveErrors, PatcherMessagesPostErrors)
{
    // The last word is split off as the id for "errorhideable" and as the link text for
    // "errorwithlink", and the words before it are joined into the message. Plain "error" keeps
    // them all, the number 3 included.
    struct msgcase {
        const char *message;
        const char *text;    // the entry's message, null for none
        const char *link;
        const char *id;
    } cases[] = {
        {"error cannot find 3 files", "cannot find 3 files", nullptr, nullptr},
        {"errorhideable settings changed prefkey", "settings changed", nullptr, "prefkey"},
        {"errorwithlink see the manual Open", "see the manual", "Open", nullptr},
        {"errorhideable", nullptr, nullptr, nullptr},
        {"errorwithlink", nullptr, nullptr, nullptr},
    };
    for (const msgcase &c : cases) {
        SCOPED_TRACE(c.message);
        _jpatcher *p = load(document({}, {}));
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, c.message);
        // The first atom is the message name and the rest are its arguments: "errorwithlink see
        // the manual Open" parses to five atoms, of which four are passed on.
        typedmess(p, atom_getsym(av), ac - 1, av + 1);
        sysmem_freeptr(av);
        ASSERT_EQ(jpatcher_obtrusiveerror_count(p), c.text ? 1 : 0);
        if (c.text) {
            const char *text = nullptr, *link = nullptr;
            symbol *id = nullptr;
            jpatcher_get_obtrusiveerror(p, 0, nullptr, &text, nullptr, nullptr, &link, nullptr, &id);
            EXPECT_STREQ(text, c.text);
            // A null string cannot be compared directly, so an absent link or id is turned into
            // "-" on both sides.
            EXPECT_EQ(link ? std::string(link) : "-", c.link ? c.link : "-");
            EXPECT_EQ(id ? std::string(id->name) : "-", c.id ? c.id : "-");
        }
        object_free(p);
    }
}

TEST(ObtrusiveErrors, ApplicationLinksReachTheApplicationObjectOnlyForTheSystemsOwnMessages)
{
    Listener *app = listener();
    // The symbol is shared by the whole process, so its binding is put back at the end for the
    // tests that follow.
    void *saved = gensym("vek")->thing;
    gensym("vek")->thing = app;
    jpatcher_obtrusiveerror_linkclicked(nullptr, "Save", "vek:savesingletonspref");
    // The part after the colon is a message with arguments. The listener writes "supportinfo 1"
    // because one argument arrived; that the argument is also 1 is a coincidence.
    jpatcher_obtrusiveerror_linkclicked(nullptr, "Info", "vek:supportinfo 1");
    {
        PostCapture posts;
        // error texts come from patchers and externals: any other message is refused by name
        jpatcher_obtrusiveerror_linkclicked(nullptr, "Go", "vek:openfile a.txt 3");
        bool named = false;
        for (const std::string &t : posts.texts())
            named = named || t.find("openfile a.txt 3") != std::string::npos;
        // The refusal has to quote the message, so a user can see which link was not carried out.
        EXPECT_TRUE(named);
    }
    // The prefix counts only at the start of the target; here it stands further in, so the
    // application object hears nothing.
    jpatcher_obtrusiveerror_linkclicked(nullptr, "Web", "https://example.invalid/vek:x");
    jpatcher_obtrusiveerror_linkclicked(nullptr, "Empty", "vek:");
    gensym("vek")->thing = saved;
    // An exact comparison, so it also proves that the refused, web and empty links delivered no
    // message.
    EXPECT_EQ(*app->heard, (std::vector<std::string>{"savesingletonspref 0", "supportinfo 1"}));
    free_listener(app);
}
