/* The bottom toolbar's progress bar: stores what it shows and paints it
 * with the toolbar icons' progress drawing, so both look alike. */
#include "ui/patcherview/PatcherToolbarProgressBar.h"
#include "ui/patcherview/patcherview.h"
#include "graphics/jgraphics_juce.h"

#include <algorithm>
#include <cmath>

void PatcherToolbarProgressBar::setProgress(double value)
{
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (value == progress_)
        return;
    progress_ = value;
    changed();
}

void PatcherToolbarProgressBar::setColourName(symbol *name)
{
    if (name && !*name->name)
        name = nullptr;
    if (name == colour_)
        return;
    colour_ = name;
    changed();
}

void PatcherToolbarProgressBar::changed()
{
    ++repaints_;
    repaint();
}

void PatcherToolbarProgressBar::paint(juce::Graphics &g)
{
    t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform(), getWidth(), getHeight());
    if (!jg)
        return;
    patcherview_drawprogress(nullptr, nullptr, jg, getWidth(), getHeight(), (long)std::lround(progress_ * 100.0),
                             colour_);
    jgraphics_destroy(jg);
}
