// The object search controller: its rows echo the search text, and a new
// text from a "searchtext" notification refreshes its results view.
#include <gtest/gtest.h>
#include "browser/owners/objectsearch.h"
#include "patcher/jrgba.h"

#include <string>

namespace {

symbol *S(const char *s) { return gensym(s); }

// The count is not set anywhere in this test file: the test takes it to be zero straight after
// object_alloc and compares it with its own running total.
struct refreshcount {
    object ob;
    long refreshes;
};

// The class is built once, on the first call, and kept in a static. It is not registered under a
// name, so instances are made from the class pointer with object_alloc.
vekclass *view_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("objectsearchtest_view", nullptr, nullptr, sizeof(refreshcount), nullptr, 0L);
        class_addmethod(k, (method) + [](refreshcount *x) { x->refreshes++; }, "refresh", 0L);
        return k;
    }();
    return c;
}

// Asks for the cells of one row. Each out value starts as something the controller should not
// produce, so a value it did not write shows up as "?" or as a failed check, and mustfree has to
// come back as 7.
std::string row(object *o, long n)
{
    const char *text = nullptr, *filename = "?", *info = "?";
    char mustfree = 7;
    object_method(o, S("results_getitem"), (void *)n, (void *)0L, &text, &filename, &info, &mustfree);
    EXPECT_STREQ(filename, "");
    EXPECT_STREQ(info, "");
    EXPECT_EQ(mustfree, 7) << "left alone";
    return text ? text : "?";
}

TEST(ObjectSearch, RowsEchoTheSearchTextAndANewTextRefreshesTheView)
{
    objectsearch_initclass();
    auto *x = (t_objectsearch *)object_new(S("nobox"), S("objectsearch"));
    ASSERT_NE(x, nullptr);
    auto *view = (refreshcount *)object_alloc(view_class());
    // The view is hooked up by hand, so the "refresh" messages that follow a notification land in
    // the counter.
    x->resultsview = (object *)view;
    t_atom_long count = 0, height = 0;
    object_method(x, S("results_count"), &count);
    object_method(x, S("results_getrowheight"), &height);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(height, 22);
    const struct {
        const char *text;
        std::string rows[4];
    } cases[] = {
        {nullptr, {"huey_", "dewey_", "louie_", "quack_"}},
        {"osc", {"huey_osc", "dewey_osc", "louie_osc", "quack_osc"}},
        {"", {"huey_", "dewey_", "louie_", "quack_"}},
    };
    // Counted along with the view: one notification must give exactly one refresh, even when the
    // new text is empty.
    long refreshes = 0;
    for (const auto &c : cases) {
        if (c.text) {
            object_method(x, S("notify"), S("searchtext"), S("searchtext"), nullptr, S(c.text));
            EXPECT_EQ(view->refreshes, ++refreshes) << c.text;
        }
        // Row 3 is read too, one past the reported count of 3, and is expected to echo the text as
        // "quack_".
        for (long n = 0; n < 4; n++)
            EXPECT_EQ(row((object *)x, n), c.rows[n]) << (c.text ? c.text : "(first)") << " " << n;
    }
    object_method(x, S("notify"), S("attr_modified"), S("attr_modified"), nullptr, S("other"));
    EXPECT_EQ(view->refreshes, refreshes) << "other notifications are ignored";
    EXPECT_EQ(row((object *)x, 0), "huey_");

    // These start non-null so that the null checks below prove the methods wrote their answers.
    object *drag = (object *)1;
    void *preview = (void *)1;
    const char *filename = "?";
    object_method(x, S("results_getdrag"), (void *)0L, &drag);
    object_method(x, S("results_previewcomponent"), (void *)0L, &preview);
    object_method(x, S("results_rowfilename"), (void *)0L, &filename);
    EXPECT_EQ(drag, nullptr);
    EXPECT_EQ(preview, nullptr);
    EXPECT_STREQ(filename, "");
    // Alpha starts at 1, so a 0 in the selection colour must have been written by the call.
    _jrgba bg{1, 1, 1, 1}, sel{1, 1, 1, 1}, text{1, 1, 1, 1};
    object_method(x, S("results_itemcolors"), (void *)1L, (void *)0L, &bg, &sel, &text);
    EXPECT_EQ(sel.alpha, 0) << "no selection colour for a row not selected";

    // the patcher goes first: the controller forgets it
    x->patcher = (object *)object_alloc(view_class());
    // The object is registered under a unique name before the controller attaches to it. Freeing
    // it then has to reach the controller, which clears its pointer.
    object_register(S("nobox"), symbol_unique(), x->patcher);
    ASSERT_EQ(object_attach_byptr(x, x->patcher), VEK_ERR_NONE);
    object_free(x->patcher);
    EXPECT_EQ(x->patcher, nullptr);
    object_free(x);
    object_free(view);
}

} // namespace
