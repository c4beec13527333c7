// The frame tests' fixture (see frametest.h).
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/menus/jmenu.h"
#include "tests/support/ui/loop.h"

#include <cstring>

namespace frametest {

void toolbar(const char *id, const std::vector<const char *> &names)
{
    std::vector<atom> list(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const char *n = names[i];
        const bool spacer = !std::strcmp(n, "-") || !std::strcmp(n, " ") || !std::strcmp(n, "--") || !std::strcmp(n, ":");
        if (!spacer && !jcommand_lookup(gensym(n)) && !jmenu_lookup(gensym(n)) && !jcontrol_lookup(gensym(n)))
            jcommand_new(gensym(n), gensym(n), gensym("owner"), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        atom_setsym(&list[i], gensym(n));
    }
    jtoolbar_new(gensym(id), (long)list.size(), list.data());
}

void group(const std::vector<const char *> &bottom, const std::vector<const char *> &top,
           const std::vector<const char *> &left, const std::vector<const char *> &right)
{
    const char *ids[] = {"ft_bottom", "ft_top", "ft_left", "ft_right"};
    const std::vector<const char *> *lists[] = {&bottom, &top, &left, &right};
    symbol *names[4];
    for (int i = 0; i < 4; ++i) {
        toolbar(ids[i], *lists[i]);
        names[i] = lists[i]->empty() ? gensym("ft_none") : gensym(ids[i]);
    }
    jtoolbargroup_new(gensym("patchereditor"), names[0], names[1], names[2], names[3]);
}

PatcherFrameComponent &FrameTest::frameAround(int w, int h)
{
    auto *x = (t_patcherview *)view();
    if (x->v_frame)
        object_method(view(), gensym("freeframe"), x->v_frame);
    x->v_frame = nullptr;
    canvas()->setBounds(0, 0, w, h);
    // the editor's toolbars (test programs start without the editor flag)
    object_attr_setsym(view(), gensym("toolbarid"), gensym("patchereditor"));
    // the view frees it with itself, as its own
    auto *frame = (PatcherFrameComponent *)object_method(view(), gensym("makeframe"));
    x->v_frame = frame;
    // the saved rectangle holds the bars above the canvas: the frame made
    // for it is sized again to hold a canvas of w x h below them
    frame->setBounds(frame->getBoundsForPatcherComponentBounds({0, 0, w, h}));
    return *frame;
}

PatcherFrameComponent *FrameTest::showFramed()
{
    PatcherComponent *c = nullptr;
    shown_ = showInWindow(&c);
    if (!shown_ || !c)
        return nullptr;
    auto *frame = c->findParentComponentOfClass<PatcherFrameComponent>();
    if (frame)
        vektest::run_until([&] { return frame->isShowing() && !frame->isWindowAnimating(); });
    return frame;
}

} // namespace frametest
