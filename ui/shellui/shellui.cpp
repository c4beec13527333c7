/* Installation of the look and the dialogs. The look outlives every window
 * (windows are closed before the uninit step), so the toolkit never paints
 * with a deleted default. */
#include "ui/shellui/shellui.h"

#include "ui/shellui/QuestionDialogs.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "environment/shell/sysinfo.h"
#include "environment/dialogs.h"
#include "graphics/font.h"
#include "kernel/core.h"

#include <memory>

namespace {

std::unique_ptr<VekLookAndFeel> s_look;

} // namespace

void vekshellui_init()
{
    if (!s_look)
        s_look = std::make_unique<VekLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(s_look.get());
    vek_question_use_dialogs();
    environment_setrelaunch(cocoa_utils_relaunchvek);
    jfont_copy_juce_platform_fontname(nullptr, 0); /* the default sans-serif name, once the toolkit runs */
}

void vekshellui_uninit()
{
    vek_question_set_presenter({});
    environment_setrelaunch(nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    s_look.reset();
}
