// The drawing layer's start-up steps as the application links them: the
// steps "sketch_image_init" and "jpatcher_api_init" find hooks filed by the
// drawing layer, and running them makes its script-made classes.
#include <gtest/gtest.h>
#include "kernel/vek.h"

#include <vector>

namespace {

TEST(GraphicsStartupSteps, MakeTheImageBufferAndScriptedDrawingClasses)
{
    struct row {
        const char *step;
        std::vector<const char *> classes;
    };
    const row rows[] = {
        {"sketch_image_init", {"sketch_image"}},
        {"jpatcher_api_init", {"mgraphics", "mgraphics_path", "mgraphics_pattern", "mgraphics_svg"}},
    };
    for (const row &r : rows) {
        vek_core_step_fn hook = vek_core_gethook(r.step);
        ASSERT_NE(hook, nullptr) << r.step;
        hook();
        for (const char *name : r.classes)
            EXPECT_NE(class_findbyname(VEK_SYM("nobox"), gensym(name)), nullptr) << r.step << " " << name;
    }
}

} // namespace
