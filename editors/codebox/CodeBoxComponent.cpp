/* The code box component (see the header). */
#include "editors/codebox/CodeBoxComponent.h"

#include "editors/syntax/tokenisers.h"
#include "graphics/jgraphics_juce.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Draws the frame around an embedded text editor and starts a compile from the icon or from
// Ctrl+Return, which arrives through evaluate. In a sidebar the frame is not drawn and the editor
// takes the full height. Mouse presses on the frame, other than on the icon, are passed to the
// parent component, and forwarding_ records that such a gesture is under way so that its drags and
// release follow the same path.
constexpr float k_iconX = 10.0f, k_iconRight = 23.0f, k_iconSize = 10.2f, k_iconRise = 13.6f;

/* The compile icon's SVG text, read once ("compile.svg" in the interfaces
 * folder, else on the search path); empty when there is none. */
const std::string &icon_svg()
{
    static bool loaded = false;
    static std::string svg;
    if (loaded)
        return svg;
    // Set before the search, so a missing file is looked for only once and the empty text is kept.
    loaded = true;
    char file[] = "compile.svg";
    char full[512] = "";
    short folder = 0, path = 0;
    t_fourcc type = 0;
    bool found = path_sysnameinpath("interfaces", &folder) == 0 &&
                 path_toabsolutesystempath(folder, file, full) == 0 &&
                 juce::File(juce::String::fromUTF8(full)).existsAsFile();
    // Falls back to the search path if the folder is unknown, its path cannot be made, or the file
    // is not there.
    if (!found)
        found = locatefile_extended(file, &path, &type, nullptr, 0) == 0 &&
                path_toabsolutesystempath(path, file, full) == 0;
    if (found)
        svg = juce::File(juce::String::fromUTF8(full)).loadFileAsString().toStdString();
    return svg;
}

juce::Colour box_colour(object *box, const char *name)
{
    double v[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(box, gensym(name), 4, v);
    return juce_color_from_jrgba({v[0], v[1], v[2], v[3]});
}

// Only the top corners are rounded, by 10 pixels; the bottom is square. paint uses it with bottom
// 17 to fill the top strip and with the full height for the outline.
juce::Path rounded_top(float w, float bottom)
{
    juce::Path p;
    p.startNewSubPath(0, bottom);
    p.lineTo(0, 10);
    p.quadraticTo(0, 0, 10, 0);
    p.lineTo(w - 10, 0);
    p.quadraticTo(w, 0, w, 10);
    p.lineTo(w, bottom);
    p.closeSubPath();
    return p;
}

} // namespace

CodeBoxComponent::CodeBoxComponent(object *box, bool withIcon)
    : box_(box), editor_(std::make_unique<JedTextEditor>(box)), icon_(withIcon)
{
    addAndMakeVisible(editor_->getAnnotationComponent());
    // Loads the icon text now, so the file search does not fall into the first paint.
    icon_svg();
    resized();
    getCodeEditor().addJedListener(this);
}

CodeBoxComponent::~CodeBoxComponent()
{
    // Taken off the list before the editor is destroyed, as getCodeEditor reaches through editor_.
    getCodeEditor().removeJedListener(this);
    editor_.reset();
}

void CodeBoxComponent::evaluate() { object_method(box_, VEK_SYM("compile")); }

bool CodeBoxComponent::inIconArea(juce::Point<float> p) const
{
    // Measured from the bottom edge: in a box 200 high the area runs from 186.4 to 200, and from
    // 10 to 23 across.
    const float h = (float)getHeight();
    return p.x >= k_iconX && p.x <= k_iconRight && p.y >= h - k_iconRise && p.y <= h;
}

void CodeBoxComponent::resized()
{
    const int m = margin_, W = getWidth(), H = getHeight();
    const int w = std::max(0, W - 2 * m);
    // Outside a sidebar 16 pixels are kept free above and below for the caption and the icon, so a
    // height of 200 leaves the editor 168.
    if (insideSidebar_)
        editor_->getAnnotationComponent().setBounds(m, 0, w, std::max(0, H));
    else
        editor_->getAnnotationComponent().setBounds(m, 16, w, std::max(0, H - 32));
}

void CodeBoxComponent::paint(juce::Graphics &g)
{
    if (insideSidebar_)
        return;
    const float W = (float)getWidth(), H = (float)getHeight();
    const int m = margin_;
    g.setColour(box_colour(box_, "bgcolor"));
    // The frame is filled as a top strip, two sides and a bottom strip around the editor. Each
    // reaches one pixel under the editor's edge, so no gap shows between them.
    g.fillPath(rounded_top(W, 17));
    g.fillRect(0, 16, m + 1, getHeight() - 32);
    g.fillRect(getWidth() - (m + 1), 16, m + 1, getHeight() - 32);
    g.fillRect(0, getHeight() - 17, getWidth(), 17);
    g.setColour(juce::Colour((juce::uint8)85, (juce::uint8)85, (juce::uint8)85, 0.7f));
    g.strokePath(rounded_top(W, H), juce::PathStrokeType(1.0f));

    symbol *caption = (symbol *)object_method(box_, VEK_SYM("getcaption"));
    const juce::String text = juce::String::fromUTF8(str_tr(caption ? caption->name : ""));
    const juce::Font font(juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold);
    const float tw = font.getStringWidthFloat(text);
    g.setFont(font);
    g.setColour(box_colour(box_, "textcolor"));
    // Ends 5 pixels from the right edge and is centred on y = 8, the middle of the top strip.
    g.drawText(text, juce::Rectangle<float>(W - tw - 5, 8 - font.getHeight() / 2, tw, font.getHeight()),
               juce::Justification::centredLeft, true);

    if (icon_ && !icon_svg().empty())
        if (auto xml = juce::parseXML(juce::String::fromUTF8(icon_svg().c_str())))
            if (auto icon = juce::Drawable::createFromSVG(*xml)) {
                // The drawable is made anew from the SVG on each paint, so the black parts are
                // there to be recoloured whichever hover colour was used last.
                icon->replaceColour(juce::Colours::black,
                                    jed_theme_colour(hover_ ? "toolbar_enabled_on" : "toolbar_enabled_off"));
                icon->drawWithin(g, {k_iconX, H - k_iconRise, k_iconSize, k_iconSize},
                                 juce::RectanglePlacement::centred, 1.0f);
            }
}

void CodeBoxComponent::mouseMove(const juce::MouseEvent &e)
{
    if (insideSidebar_)
        return;
    const bool over = inIconArea(e.position);
    if (over != hover_) {
        hover_ = over;
        repaint();
    }
}

void CodeBoxComponent::mouseExit(const juce::MouseEvent &)
{
    if (insideSidebar_ || !hover_)
        return;
    hover_ = false;
    repaint();
}

void CodeBoxComponent::mouseDown(const juce::MouseEvent &e)
{
    if (insideSidebar_)
        return;
    // A press on the icon stays here and is not forwarded, so it does not reach the parent as a
    // click on the box.
    if (icon_ && inIconArea(e.position)) {
        pressed_ = true;
        repaint();
        return;
    }
    /* a frame click takes the keys from the editor to the patcher holding the box */
    juce::Component *boxComponent = getParentComponent();
    for (juce::Component *p = boxComponent ? boxComponent->getParentComponent() : nullptr; p;
         p = p->getParentComponent())
        if (p->isKeyboardFocusContainer() && p->getWantsKeyboardFocus()) {
            p->grabKeyboardFocus();
            break;
        }
    // The flag is set before the call, so if the parent hands the press back, it takes the other
    // branch and is not forwarded again.
    if (boxComponent && !forwarding_) {
        forwarding_ = true;
        boxComponent->mouseDown(e.getEventRelativeTo(boxComponent));
    } else {
        forwarding_ = true;
    }
}

void CodeBoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!forwarding_)
        return;
    if (juce::Component *boxComponent = getParentComponent()) {
        // Cleared during the call, so a drag handed back by the parent returns at the top instead
        // of looping; set again for the next drag.
        forwarding_ = false;
        boxComponent->mouseDrag(e.getEventRelativeTo(boxComponent));
        forwarding_ = true;
    }
}

void CodeBoxComponent::mouseUp(const juce::MouseEvent &e)
{
    if (forwarding_) {
        // Ends the gesture before the parent hears of the release, for the same reason as in
        // mouseDrag.
        forwarding_ = false;
        if (juce::Component *boxComponent = getParentComponent())
            boxComponent->mouseUp(e.getEventRelativeTo(boxComponent));
    } else if (!insideSidebar_) {
        if (icon_ && inIconArea(e.position)) {
            // Compiles only when both press and release were on the icon; sliding off before
            // letting go cancels it.
            if (pressed_)
                object_method(box_, VEK_SYM("compile"));
        } else {
            hover_ = false;
        }
    }
    pressed_ = false;
    repaint();
}
