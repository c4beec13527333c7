// Fuzz target: markup text of any bytes laid out on a markup component (a
// viewport, a defined link element and a defined style) at 300 pixels.
// Whatever the text, every buffered piece (a link's target, title and text)
// stays within its 2047 bytes, and the parse ends in the parser's verdict.
#include "browser/markup/MarkupComponent.h"
#include "browser/markup/layout.h"
#include "browser/markup/markup.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/vek.h"
#include "tests/support/startup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
_hashtab *s_elements;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("VEK_LOGGING", "disabled", 1);
    vektest::start(VEK_TARGET_EDITOR);
    post_setlistener([](void *, object *, long, const char *) {}, nullptr);
    juce::MessageManager::getInstance();
    /* the toolkit's list of what goes at its shutdown is made before the
     * hook is set, so that it is still there when the hook runs */
    struct First : juce::DeletedAtShutdown {};
    delete new First;
    std::atexit([] { /* the toolkit's singletons go as its own shutdown releases them */
        quittask_exec();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    });
    markup_initclass();
    const _jrgba none = {0, 0, 0, 0};
    s_elements = hashtab_new(0);
    hashtab_flags(s_elements, HASHTAB_FLAG_MEMORY);
    hashtab_store(s_elements, gensym("o"), element_new(gensym("o"), gensym("object %s %s %n"), 1, 0, 0, 1, &none));
    hashtab_store(s_elements, gensym("em"), element_new(gensym("em"), gensym(""), 0, 1, 1, 1, &none));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const std::string text((const char *)data, size);
    MarkupComponent m(nullptr, true);
    m.setSize(300, 200);
    object *l = layout_make(&m);
    const _jrgba ink = {0, 0, 0, 1}, link = {0, 0, 1, 1};
    layout_setinitialfont(l, gensym("Arial"), 12, &ink);
    layout_setlinkstyle(l, 1, 1, &link);
    layout_setjustification(l, (long)(size % 4));
    layout_initparsing(l, text.c_str(), s_elements);
    layout_parse(l);
    object_free(l);
    m.resized();
    for (const HypertextComponent::Link *k : m.getLayout()->getLinks())
        if (k->target.getNumBytesAsUTF8() > 2047 || k->tooltip.getNumBytesAsUTF8() > 2047 ||
            k->text.getNumBytesAsUTF8() > 2047)
            std::abort();
    return 0;
}
