// The search sidebar's page handler without a web view: what each page
// request asks of the kernel object (a stand-in that notes it), the
// requests a foreign address silences, the load it tells its clients of,
// the name spaces of "openoruref", and the commands a panel leaves to the
// web view.
#include "browser/sidebarsearch/sidebarsearch.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { sidebarsearch_initclass(); });

// Interned, so the symbols made here are the same pointers that the handler compares with.
symbol *S(const char *s) { return gensym(s); }

// Notes the kernel messages and notifications it gets.
struct Ears {
    // The object header comes first, as the kernel addresses the struct through it. The vector is
    // held by pointer because object_alloc runs no C++ constructors; ears_new() makes it and
    // ears_free() deletes it.
    object ob;
    std::vector<std::string> *heard;
};
vekclass *s_ears;

void *ears_new()
{
    auto *x = (Ears *)object_alloc(s_ears);
    x->heard = new std::vector<std::string>();
    return x;
}
void ears_free(Ears *x) { delete x->heard; }
// Writes a message as one line, the selector and then each argument after a space. An empty
// argument still adds its space, which is why "opendoc" alone is expected as "showdoc " below.
void ears_message(Ears *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line += std::string(" ") + atom_getsym(argv + i)->name;
    x->heard->push_back(line);
}
// Notes the message name only, whoever sent it, so tests see notifications in the same list as
// kernel messages.
void ears_notify(Ears *x, symbol *, symbol *msg, void *, void *) { x->heard->push_back(msg->name); }

// Puts the ears in the place of the kernel object for each test and makes a bare handler with no
// panel. Such a handler has no page path, and nobody hears its notifications until a test attaches
// the ears.
class SearchHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class is registered once per process, while the objects are made anew for each test.
        if (!s_ears) {
            s_ears = class_new("sidebarsearchears", (method)ears_new, (method)ears_free, sizeof(Ears), nullptr, 0);
            class_addmethod(s_ears, (method)ears_message, "showdoc", ATOM_GIMME, 0);
            class_addmethod(s_ears, (method)ears_message, "launchbrowser", ATOM_GIMME, 0);
            class_addmethod(s_ears, (method)ears_notify, "notify", ATOM_CANT, 0);
            class_register(S("nobox"), s_ears);
        }
        vek_ = (Ears *)object_new(S("nobox"), S("sidebarsearchears"));
        // The previous binding is kept so that TearDown() can restore it for tests that run
        // afterwards.
        kept_ = S("vek")->thing;
        S("vek")->thing = (object *)vek_;
        handler_ = (object *)object_new(S("box"), S("searchhandler"));
        ASSERT_NE(handler_, nullptr);
    }
    void TearDown() override
    {
        object_free(handler_);
        // Restored before the ears are freed, so the symbol never points to a dead object.
        S("vek")->thing = kept_;
        object_free(vek_);
    }
    // Sends the words as one "list" message of symbols, the form in which the handler takes a
    // page's requests.
    void ask(std::vector<const char *> words)
    {
        std::vector<atom> av(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            atom_setsym(&av[i], S(words[i]));
        typedmess(handler_, S("list"), (long)av.size(), av.data());
    }
    std::vector<std::string> &heard() { return *vek_->heard; }

    Ears *vek_ = nullptr;
    object *handler_ = nullptr;
    void *kept_ = nullptr;
};

TEST_F(SearchHandler, RequestsReachTheKernelObjectAndOnlyWebAddressesAreLaunched)
{
    // The refused addresses each miss the exact prefix in their own way: another scheme, one
    // letter too many, or a leading space. "launchbrowser" is what the kernel object is sent, not
    // an action a page may name.
    const struct {
        std::vector<const char *> request;
        const char *heard; // null: nothing
    } cases[] = {
        {{"opendoc", "intro.vektut.xml"}, "showdoc intro.vektut.xml"},
        {{"opendoc"}, "showdoc "},
        {{"openurl", "https://example.org/a?b=1"}, "launchbrowser https://example.org/a?b=1"},
        {{"openurl", "http://example.org/"}, "launchbrowser http://example.org/"},
        {{"openurl", "file:///etc/passwd"}, nullptr},
        {{"openurl", "javascript:alert(1)"}, nullptr},
        {{"openurl", "httpx://example.org/"}, nullptr},
        {{"openurl", " http://example.org/"}, nullptr},
        {{"openurl"}, nullptr},
        {{"launchbrowser", "http://example.org/"}, nullptr},
        {{"unknown", "a", "b"}, nullptr},
    };
    for (const auto &c : cases) {
        heard().clear();
        ask(c.request);
        // Names the failing case by its operand, or by the action when there is none.
        const std::string what = c.request.size() > 1 ? c.request[1] : c.request[0];
        if (c.heard)
            EXPECT_EQ(heard(), std::vector<std::string>{c.heard}) << what;
        else
            EXPECT_TRUE(heard().empty()) << what;
    }
}

TEST_F(SearchHandler, AnotherAddressInTheWebViewSilencesThePage)
{
    // The ears now play the panel's part as well: they hear the handler's notifications in
    // addition to the kernel messages.
    object_attach_byptr_register(vek_, handler_, S("box"));
    atom a;
    atom_setsym(&a, S("https://elsewhere.example/"));
    typedmess(handler_, S("url"), 1, &a);
    EXPECT_EQ(heard(), std::vector<std::string>{"foreignpage"});
    // Emptied so that the last check covers only the two requests. Both are heard when the view is
    // not on a foreign address, as the test above shows.
    heard().clear();
    ask({"opendoc", "intro.vektut.xml"});
    ask({"openurl", "https://example.org/"});
    EXPECT_TRUE(heard().empty());
    // Detached while both objects are alive, before TearDown() frees the handler.
    object_detach_byptr(vek_, handler_);
}

TEST_F(SearchHandler, ThePagesLoadIsToldToItsClients)
{
    object_attach_byptr_register(vek_, handler_, S("box"));
    atom status;
    atom_setlong(&status, 200);
    typedmess(handler_, S("onloadend"), 1, &status);
    // A neighbouring event that must not be passed on. With the status argument of the first
    // ignored too, exactly one entry is left.
    typedmess(handler_, S("onloadstart"), 0, nullptr);
    EXPECT_EQ(heard(), std::vector<std::string>{"onloadend"});
    object_detach_byptr(vek_, handler_);
}

// Only the two exact names are translated. A name already in its final form, an unknown one and
// the empty one come back unchanged.
TEST(SearchSidebar, OruNameSpaces)
{
    const struct {
        const char *given, *name_space;
    } cases[] = {
        {"oruobject_dsp", "dsp.oru"},
        {"oruobject_zvl", "zvl.oru"},
        {"zvl.oru", "zvl.oru"},
        {"oruobject_other", "oruobject_other"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(searchhandler_namespace(S(c.given))->name, c.name_space) << c.given;
}

TEST(SearchSidebar, EditingCommandsAreLeftToTheWebView)
{
    // A real panel, so this also makes the shared server, which has to be cleaned up below.
    object *panel = (object *)object_new(S("nobox"), S("sidebarsearch"));
    ASSERT_NE(panel, nullptr);
    const struct {
        const char *command;
        long flag;
    } cases[] = {
        {"copy", 0}, {"cut", 0}, {"paste", 0}, {"selectall", 0}, {"clr", 0},
        {"undo", 0}, {"redo", 0}, {"save", 1}, {"closesidebar", 1}, {"copyx", 1},
    };
    for (const auto &c : cases) {
        // Starts at 0 in each round, so a 0 afterwards means that the panel left the flag alone.
        // "copyx" shows that the whole name is compared, not a prefix.
        long flag = 0;
        object_method(panel, S("updatecommand"), S(c.command), &flag);
        EXPECT_EQ(flag, c.flag) << c.command;
    }
    object_free(panel);
    // Freeing the panel only detaches it from the server, which would otherwise stay until quit.
    // Freeing the server clears the shared pointer, as the last check confirms.
    if (object *server = sidebarsearchserver_get())
        object_free(server);
    EXPECT_EQ(sidebarsearchserver_get(), nullptr);
}

} // namespace
