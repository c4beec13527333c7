/*
 * Escapes text for use in markup and checks that the three markup characters become decimal
 * references in a single pass, so the ampersand of a new reference is not escaped in turn.
 */
#include "browser/markup/markup.h"

#include "kernel/sysmem.h"

#include <gtest/gtest.h>

#include <string>

TEST(MarkupEscapedText, ReplacesTheThreeMarkupCharactersOnce) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"<&>", "&#0060;&#0038;&#0062;"},
        {"a & b", "a &#0038; b"},
        {"&#0038;", "&#0038;#0038;"}, // an existing reference is text, escaped again
        {"<b>x</b>", "&#0060;b&#0062;x&#0060;/b&#0062;"},
        {"plain \xc3\xa9t\xc3\xa9", "plain \xc3\xa9t\xc3\xa9"},
        {"", ""},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        markup_escapedtext_util(c.in, &out);
        ASSERT_NE(out, nullptr) << c.in;
        EXPECT_EQ(std::string(out), c.out) << c.in;
        sysmem_freeptr(out);
    }
    // A null input still yields an allocated empty string, which the caller frees.
    char *out = nullptr;
    markup_escapedtext_util(nullptr, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "");
    sysmem_freeptr(out);
}
