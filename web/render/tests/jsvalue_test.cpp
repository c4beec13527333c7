// Page values to engine values in a script context of its own (no page,
// no display): the kinds, integers as the engine reads them, what becomes
// null, cycles and the bounds.
#include "web/render/helper.h"
#include "web/render/sanitizer.h"

#include <gtest/gtest.h>

namespace {

std::string converted(JSCContext *context, const char *script)
{
    JSCValue *v = jsc_context_evaluate(context, script, -1);
    std::string text = vekweb::value_totext(vekhelper::js_to_value(v));
    g_object_unref(v);
    return text;
}

/* One context for the program, never released: the script engine's
 * teardown calls into this program's own copy of a library template,
 * which the sanitizer builds cannot follow. */
JSCContext *page_context()
{
    static JSCContext *const context = jsc_context_new();
    return context;
}

} // namespace

TEST(PageValues, Conversion)
{
    JSCContext *context = page_context();
    struct {
        const char *script, *text;
    } cases[] = {
        {"true", "true"},
        {"-7", "-7"},
        {"4294967295", "-1"},
        {"4294967296", "4294967296.000000"},
        {"2.5", "2.500000"},
        {"-0", "-0.000000"},
        {"'t\\u00e9'", "\"t\xc3\xa9\""},
        {"[true, 2, 2.5, 'x', null]", "[true, 2, 2.500000, \"x\", null]"},
        {"({a: 1})", "{\"a\" : 1}"},
        {"new Date(0)", "null"},
        {"new ArrayBuffer(4)", "null"},
        {"undefined", "null"},
        {"[[1], [[2]]]", "[[1], [[2]]]"},
        {"var f = function () {}; f.k = [1]; f", "{\"k\" : [1]}"},
        {"var o = {a: 1}; o.b = {c: o}; o", "{\"a\" : 1, \"b\" : {\"c\" : null}}"},
        // the same object twice, not on its own path, is copied twice
        {"var s = {v: 1}; [s, s]", "[{\"v\" : 1}, {\"v\" : 1}]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(converted(context, c.script), c.text) << c.script;

    // nesting stops at the bound
    JSCValue *deep = jsc_context_evaluate(context, "var d = 1; for (var i = 0; i < 3000; i++) d = [d]; d", -1);
    vekweb::Value v = vekhelper::js_to_value(deep);
    g_object_unref(deep);
    int depth = 0;
    for (const vekweb::Value *p = &v; p->type() == vekweb::ValueType::List; p = &p->at(0))
        depth++;
    EXPECT_EQ(depth, vekweb::kWebValueMaxDepth + 1);

    // a value shared all the way down is bounded in size, not copied 2^40 times
    JSCValue *wide = jsc_context_evaluate(context, "var w = [1]; for (var i = 0; i < 40; i++) w = [w, w]; w", -1);
    v = vekhelper::js_to_value(wide);
    g_object_unref(wide);
    EXPECT_LE(vekweb::value_totext(v).size(), 64u << 20);
}
