/* The colour picker (see the header). */
#include "ui/colour/JColourSelector.h"
#include "ui/colour/ColourButtons.h"
#include "ui/colour/swatches.h"
#include "environment/filedialogs.h"
#include "graphics/jgraphics_juce.h"
#include "ui/drag/jdrag.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs a colour picker whose sections are built and placed according to flags. They share the
// owner's colour_ and its h, s and v: the square, the hue strip and the swatches report through
// pick, the sliders through sliderValueChanged, and outside code through setCurrentColour. These
// paths meet in update, which brings the sections into line and broadcasts the change unless told
// not to. The buttons switch how numbers are written, arm storing into a swatch, or load and save
// the palette, which a derived class connects to the swatches.
const t_fourcc kJson = VEK_FOURCC('J', 'S', 'O', 'N');

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

/* A checkerboard of cell-sized squares: c over grey 0xFFDDDDDD, then c over white. */
void checkerboard(juce::Graphics &g, juce::Rectangle<int> area, int cell, juce::Colour c)
{
    g.fillCheckerBoard(area.toFloat(), (float)cell, (float)cell, juce::Colour(0xFFDDDDDDu).overlaidWith(c),
                       juce::Colours::white.overlaidWith(c));
}

} // namespace

/* ---- the sections ---- */

class JColourSpaceMarker : public juce::Component {
public:
    // Lets presses on the marker fall through to the square below, which does the picking.
    JColourSpaceMarker() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        const float side = (float)getWidth();
        g.setColour(juce::Colour::greyLevel(0.1f));
        // A dark ring with a light one just inside it, so that one of them shows on bright and
        // dark colours alike.
        g.drawEllipse(1, 1, side - 2, side - 2, 1);
        g.setColour(juce::Colour::greyLevel(0.9f));
        g.drawEllipse(2, 2, side - 4, side - 4, 1);
    }
};

// Saturation runs from left to right and value from bottom to top, at the owner's hue. The edge_
// margin leaves room for half the marker, so its centre can reach the borders of the field.
class JColourSpaceView : public juce::Component {
public:
    JColourSpaceView(JColourSelector &owner, int edge) : owner_(owner), edge_(edge)
    {
        addAndMakeVisible(marker_);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        const float w = (float)(getWidth() - 2 * edge_), hgt = (float)(getHeight() - 2 * edge_);
        // With an edge of 5 and an inner width of 200, a press at x = 105 gives a saturation of
        // 0.5. Positions in the margin or outside are clamped to the nearest border.
        const float s = clamp01((e.x - edge_) / w), v = clamp01(1.0f - (e.y - edge_) / hgt);
        if (s == owner_.s && v == owner_.v)
            return;
        owner_.s = s, owner_.v = v;
        // s and v are already set, so false keeps pick from working them out again from the
        // colour. At v = 0 the colour is black, whose computed hue is 0, and the chosen hue would
        // be lost.
        owner_.pick(juce::Colour(owner_.h, s, v, owner_.getCurrentColour().getFloatAlpha()), false);
    }
    void paint(juce::Graphics &g) override
    {
        const int e = edge_, W = getWidth() - 2 * e, H = getHeight() - 2 * e;
        if (W <= 0 || H <= 0)
            return;
        const juce::Rectangle<int> area = g.getClipBounds().getIntersection({e, e, W, H});
        // Rounds down to even coordinates, so that partial repaints use the same grid of 2 x 2
        // blocks. With an odd edge the first block starts one pixel before the field, hence the
        // clamping below.
        const int x0 = area.getX() & ~1, y0 = area.getY() & ~1;
        for (int y = y0; y < area.getBottom(); y += 2) {
            const float v = clamp01(1.0f - (float)(y - e) / (float)H);
            for (int x = x0; x < area.getRight(); x += 2) {
                g.setColour(juce::Colour(owner_.h, clamp01((float)(x - e) / (float)W), v, 1.0f));
                g.fillRect(x, y, 2, 2);
            }
        }
    }
    void resized() override { layout(); }
    void layout()
    {
        const int side = 2 * edge_, W = getWidth() - 2 * edge_, H = getHeight() - 2 * edge_;
        // The marker is 2 * edge_ wide, so its left side at W * s puts its centre at edge_ + W *
        // s, the point that mouseDrag turns back into s.
        marker_.setBounds(juce::roundToInt(W * owner_.s), juce::roundToInt((1.0f - owner_.v) * H), side, side);
    }
    // The hue of the last repaint that update asked for. A change of s or v alone moves the marker
    // and needs no new field.
    float lastHue = 0;

private:
    JColourSelector &owner_;
    JColourSpaceMarker marker_;
    int edge_;
};

// Two triangles pointing inwards from the sides; their tips mark the height of the chosen hue.
class JHueSelectorMarker : public juce::Component {
public:
    JHueSelectorMarker() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        const float W = (float)getWidth(), H = (float)getHeight();
        juce::Path p;
        p.addTriangle(1, 1, 0.3f * W, 0.5f * H, 1, H - 1);
        p.addTriangle(W - 1, 1, 0.7f * W, 0.5f * H, W - 1, H - 1);
        g.setColour(juce::Colours::white.withAlpha(0.75f));
        g.fillPath(p);
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.strokePath(p, juce::PathStrokeType(1.2f));
    }
};

class JHueSelectorComp : public juce::Component {
public:
    JHueSelectorComp(JColourSelector &owner, int edge) : owner_(owner), edge_(edge) { addAndMakeVisible(marker_); }
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        const float hue = clamp01((float)(e.y - edge_) / (float)(getHeight() - 2 * edge_));
        if (hue == owner_.h)
            return;
        owner_.h = hue;
        // Keeps the owner's s and v. With a grey colour the result is the same grey, yet the new
        // hue is held in the owner and the marker moves.
        owner_.pick(juce::Colour(hue, owner_.s, owner_.v, owner_.getCurrentColour().getFloatAlpha()), false);
    }
    void paint(juce::Graphics &g) override
    {
        const int e = edge_, H = getHeight() - 2 * e;
        if (H <= 0)
            return;
        const juce::Rectangle<int> clip = g.getClipBounds();
        for (int y = std::max(e, clip.getY()); y < std::min(getHeight() - e, clip.getBottom()); y++) {
            g.setColour(juce::Colour((float)(y - e) / (float)H, 1.0f, 1.0f, 1.0f));
            g.fillRect(e, y, getWidth() - 2 * e, 1);
        }
    }
    void resized() override { layout(); }
    void layout() { marker_.setBounds(0, juce::roundToInt((getHeight() - 2 * edge_) * owner_.h), getWidth(), 2 * edge_); }

private:
    JColourSelector &owner_;
    JHueSelectorMarker marker_;
    int edge_;
};

class ColourDisplayComp : public juce::Component {
public:
    explicit ColourDisplayComp(JColourSelector &owner) : owner_(owner) {}
    void paint(juce::Graphics &g) override
    {
        checkerboard(g, getLocalBounds(), 10, owner_.shown(owner_.getCurrentColour()));
    }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        // Drag events keep coming while the button is down; this lets only the first of them start
        // a drag.
        if (!container || container->isDragAndDropActive())
            return;
        const juce::Colour c = owner_.shown(owner_.getCurrentColour());
        // The inner block ends the drawing context before the image's alpha is changed.
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            juce::Graphics ig(image);
            ig.fillAll(c);
            ig.setColour(juce::Colours::black);
            ig.drawRect(0, 0, 16, 16, 1);
        }
        image.multiplyAllAlphas(0.9f);
        const char *text = jdrag_color_tostring(gensym(""), 0, gensym(""), 0, c.getFloatRed(), c.getFloatGreen(),
                                                c.getFloatBlue(), c.getFloatAlpha());
        // Places the image's top left corner at this component's own corner, wherever in it the
        // pointer is.
        const juce::Point<int> offset(-e.x, -e.y);
        container->startDragging(juce::String::fromUTF8(text ? text : ""), this, juce::ScaledImage(image), true,
                                 &offset, &e.source);
    }

private:
    JColourSelector &owner_;
};

class SwatchComponent : public juce::Component {
public:
    SwatchComponent(JColourSelector &owner, int index) : owner_(owner), index_(index) {}
    void mouseEnter(const juce::MouseEvent &) override { hovered_ = true, repaint(); }
    void mouseExit(const juce::MouseEvent &) override { hovered_ = false, repaint(); }
    void mouseDown(const juce::MouseEvent &) override
    {
        if (owner_.isStoreMode()) {
            // Storing is good for one swatch: the mode ends here, and the next press on a swatch
            // picks again.
            owner_.endStoreMode();
            owner_.setSwatchColour(index_, owner_.shown(owner_.getCurrentColour()));
            repaint();
            return;
        }
        const juce::Colour c = owner_.getSwatchColour(index_);
        if (c != owner_.getCurrentColour())
            owner_.pick(c);
    }
    void paint(juce::Graphics &g) override
    {
        int i = 0;
        if (owner_.isStoreMode() && hovered_) {
            g.setColour(juce::Colours::black);
            g.drawRect(getLocalBounds(), 1);
            i = 2;
        }
        const juce::Colour c = owner_.getSwatchColour(index_);
        checkerboard(g, getLocalBounds().reduced(i), 6, c);
        if (hovered_) {
            g.setColour(c.contrasting(1.0f));
            g.setFont(juce::Font(10.0f, juce::Font::bold));
            g.drawSingleLineText(juce::String(index_ + 1), 3, 9);
        }
    }

private:
    JColourSelector &owner_;
    int index_;
    bool hovered_ = false;
};

// The value is a whole number from 0 to 255 in each display mode; the mode affects only the text.
// It is read from the owner at each conversion, so updateText is enough after a switch.
class JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(JColourSelector &owner, const juce::String &name) : juce::Slider(name), owner_(owner)
    {
        setRange(0.0, 255.0, 1.0);
    }
    double getValueFromText(const juce::String &text) override
    {
        return colourslider_value(owner_.getDisplayMode(), text);
    }
    juce::String getTextFromValue(double value) override { return colourslider_text(owner_.getDisplayMode(), value); }

private:
    JColourSelector &owner_;
};

// A value of 128 reads "128" in mode 1, "0.50" in mode 2 and "80" in mode 3. Two decimals cannot
// tell all values apart: 127 reads "0.50" as well.
juce::String colourslider_text(int mode, double value)
{
    switch (mode) {
    case 1: return juce::String::formatted("%d", (int)value);
    case 2: return juce::String::formatted("%.2f", value / 255.0);
    case 3: return juce::String::formatted("%X", (unsigned)(int)value);
    default: return {};
    }
}

// The way back from text to 0..255. In mode 2, "0.5" gives 127.5, which the slider's step of 1
// turns into 128.
double colourslider_value(int mode, const juce::String &text)
{
    switch (mode) {
    case 1: return std::clamp(text.trim().getIntValue(), 0, 255);
    case 2: {
        const double v = text.trim().getDoubleValue();
        // std::clamp would pass a NaN through, so anything not finite becomes 0 first.
        return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255.0;
    }
    // "FFF" is 4095 and ends at 255, while "FFFFFFFF" comes back as -1 and ends at 0.
    case 3: return std::clamp(text.trim().getHexValue32(), 0, 255);
    default: return 0;
    }
}

/* ---- the picker ---- */

JColourSelector::JColourSelector(int flags, int edgeGap, int gap)
    : colour_(juce::Colours::white), flags_(flags), edgeGap_(edgeGap), displayMode_(swatches_displaymode())
{
    colour_.getHSB(h, s, v);
    if (flags & showSliders) {
        const char *names[] = {"red", "green", "blue", "alpha"};
        // All four sliders are made even without showAlpha, as update and sliderValueChanged use
        // all four; the alpha slider is then only hidden.
        for (int i = 0; i < 4; i++) {
            sliders_[i] = new JColourComponentSlider(*this, juce::String::fromUTF8(str_tr(names[i])));
            addAndMakeVisible(sliders_[i]);
            sliders_[i]->addListener(this);
        }
        sliders_[3]->setVisible((flags & showAlpha) != 0);
    }
    if (flags & showColourspace) {
        colourSpace_ = new JColourSpaceView(*this, gap);
        hueSelector_ = new JHueSelectorComp(*this, gap);
        addAndMakeVisible(colourSpace_);
        addAndMakeVisible(hueSelector_);
    }
    if (flags & showButtons) {
        const char *texts[] = {"0-255", "0-1", "hex", "store", "load", "save"};
        for (int i = 0; i < 6; i++) {
            /* the number modes show as they are; the actions are translated */
            buttons_[i] = new ColourTextButton(juce::String::fromUTF8(i < 3 ? texts[i] : str_tr(texts[i])), i + 1, {});
            buttons_[i]->setClickingTogglesState(i < 4);
            addAndMakeVisible(buttons_[i]);
            buttons_[i]->addListener(this);
        }
        // The synchronous notification runs buttonClicked at once, which updates the slider texts,
        // so the sliders have to be built before the buttons.
        if (ColourTextButton *b = button(displayMode_))
            b->setToggleState(true, juce::sendNotificationSync);
    }
    if (flags & showColourAtTop) {
        colourDisplay_ = new ColourDisplayComp(*this);
        addAndMakeVisible(colourDisplay_);
    }
    update();
}

JColourSelector::~JColourSelector()
{
    // Delivers a change message still waiting, so listeners hear of the last colour while the
    // picker and its sections exist.
    dispatchPendingMessages();
    for (auto *sl : sliders_)
        delete sl;
    for (auto *b : buttons_)
        delete b;
    delete colourSpace_;
    delete hueSelector_;
    delete colourDisplay_;
    for (auto *sw : swatches_)
        delete sw;
}

juce::Component *JColourSelector::colourSpace() const { return colourSpace_; }
juce::Component *JColourSelector::hueStrip() const { return hueSelector_; }
juce::Component *JColourSelector::colourDisplay() const { return colourDisplay_; }

void JColourSelector::takeColour(juce::Colour c)
{
    colour_ = shown(c);
    colour_.getHSB(h, s, v);
}

// For changes from outside: no broadcast follows, so a listener may set the colour in answer to a
// change without being called again.
void JColourSelector::setCurrentColour(juce::Colour c)
{
    if (c == colour_)
        return;
    takeColour(c);
    suppressBroadcast_ = true;
    update();
}

// For choices made by the user: a broadcast follows even if the colour is the same. With recompute
// false the caller must have set h, s and v already.
void JColourSelector::pick(juce::Colour c, bool recompute)
{
    colour_ = shown(c);
    if (recompute)
        colour_.getHSB(h, s, v);
    suppressBroadcast_ = false;
    update();
}

void JColourSelector::endStoreMode()
{
    storeMode_ = false;
    // If the button was on, this calls buttonClicked before returning, which reads the cleared
    // toggle and repaints, removing the frame round the hovered swatch.
    if (ColourTextButton *b = button(idStore))
        b->setToggleState(false, juce::sendNotificationSync);
}

void JColourSelector::update()
{
    if (flags_ & showSliders) {
        const juce::uint8 bytes[4] = {colour_.getRed(), colour_.getGreen(), colour_.getBlue(), colour_.getAlpha()};
        // The sliders report back later through sliderValueChanged, which finds colour_ already
        // equal to their values and stops there.
        for (int i = 0; i < 4; i++)
            sliders_[i]->setValue(bytes[i], juce::sendNotificationAsync);
    }
    if (colourSpace_) {
        if (colourSpace_->lastHue != h) {
            colourSpace_->lastHue = h;
            colourSpace_->repaint();
        }
        // The two views are created together, so the test of colourSpace_ covers hueSelector_ too.
        colourSpace_->layout();
        hueSelector_->layout();
    }
    if (flags_ & showColourAtTop)
        repaint(0, edgeGap_, getWidth(), previewHeight_ - edgeGap_);
    // The flag holds for one update only. Broadcasts are asynchronous, so several quick changes
    // may reach listeners as a single message carrying the latest state.
    if (suppressBroadcast_)
        suppressBroadcast_ = false;
    else
        sendChangeMessage();
}

void JColourSelector::mouseDown(const juce::MouseEvent &) { dragOrigin_ = getPosition(); }

void JColourSelector::mouseDrag(const juce::MouseEvent &e)
{
    if (!embedded_)
        setTopLeftPosition(dragOrigin_ + e.getOffsetFromDragStart());
}

void JColourSelector::paint(juce::Graphics &g)
{
    g.fillAll(widget_colour("toolbar_background_active"));
    if (flags_ & showSliders) {
        g.setColour(widget_colour("vekwindow_posttext"));
        g.setFont(widget_systemfont(11.0f));
        for (auto *sl : sliders_)
            if (sl->isVisible())
                g.drawText(sl->getName() + ":", 0, sl->getY(), sl->getX() - 8, sl->getHeight(),
                           juce::Justification::centredRight, false);
    }
    if (!embedded_) {
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds(), 1);
    }
}

// Takes the heights of the swatches (a), sliders (b), buttons (c) and top (y0) first and leaves
// the rest to the colour field. At 300 x 420 with all sections, an edge gap of 4 and 16 swatches,
// a = 52, b = 92, c = 24 and y0 = 38, so the field is 210 high and the sliders start at 248.
// Without the field the sections stack downwards from y0.
void JColourSelector::resized()
{
    const int w = getWidth(), ht = getHeight(), e = edgeGap_, n = getNumSwatches();
    const int k = (flags_ & showAlpha) ? 4 : 3;
    const int a = n ? (n + 7) / 8 * 22 + 2 * e : 0;
    const int b = (flags_ & showSliders) ? std::min(juce::roundToInt(0.3 * ht), e + 22 * k) : 0;
    const int c = (flags_ & showButtons) ? e + 20 : 0;
    const int y0 = (flags_ & showColourAtTop) ? std::min(juce::roundToInt(0.2 * ht), 2 * e + 30) : e;
    // Kept for update, which repaints just this band when the colour changes.
    previewHeight_ = y0;
    int y = y0;
    if (flags_ & showColourspace) {
        // 45 for a width of 300, and at most 50 in a wider picker.
        const int hueWidth = std::min(juce::roundToInt(0.15 * w), 50);
        colourSpace_->setBounds(e, y0, w - hueWidth - e - 4, ht - a - c - b - e - y0);
        const int hx = colourSpace_->getRight() + 4;
        hueSelector_->setBounds(hx, y0, w - e - hx, colourSpace_->getHeight());
        y = ht - a - c - b - e;
    }
    if (flags_ & showSliders) {
        // Rows never get lower than 4, so a slider keeps a height of at least 2 in a very small
        // picker.
        const int r = b / k >= 5 ? b / k : 4;
        for (int i = 0; i < k; i++, y += r)
            sliders_[i]->setBounds(juce::roundToInt(0.2 * w), y, juce::roundToInt(0.72 * w), r - 2);
    }
    if (flags_ & showButtons) {
        y += e;
        const int l = w - 2 * e;
        const int place[6][2] = {{2 * e, 47}, {2 * e + 50, 37}, {2 * e + 90, 37}, {l - 150, 47}, {l - 100, 47}, {l - 50, 47}};
        for (int i = 0; i < 6; i++)
            buttons_[i]->setBounds(place[i][0], y, place[i][1], 20);
        y += c;
    }
    if (colourDisplay_)
        colourDisplay_->setBounds(2 * e, 2 * e, w - 4 * e, y0 - 4 * e);
    if (n > 0) {
        // The swatches are made here and not in the constructor, because their number comes from
        // the derived class, which does not exist yet while the base is being constructed. Later
        // size changes only move them.
        if (swatches_.size() != n) {
            for (auto *sw : swatches_)
                delete sw;
            swatches_.clear();
            for (int i = 0; i < n; i++) {
                swatches_.add(new SwatchComponent(*this, i));
                addAndMakeVisible(swatches_.getLast());
            }
        }
        // Eight to a row: a width of 300 gives cells of 35 and swatches of 31. After index 7, 15
        // and so on a new row starts 22 lower.
        const int cell = (w - 16) / 8;
        y += e;
        int x = 8;
        for (int i = 0; i < n; i++) {
            swatches_[i]->setBounds(x + 2, y + 2, cell - 4, 18);
            x += cell;
            if (i % 8 == 7)
                x = 8, y += 22;
        }
    }
}

void JColourSelector::sliderValueChanged(juce::Slider *)
{
    if (!(flags_ & showSliders))
        return;
    // Clamped before the cast, which would otherwise wrap 256 round to 0.
    auto byte = [](juce::Slider *sl) { return (juce::uint8)std::clamp((int)sl->getValue(), 0, 255); };
    const juce::Colour c(byte(sliders_[0]), byte(sliders_[1]), byte(sliders_[2]), byte(sliders_[3]));
    // Stops the delayed reports that update itself causes; without it, a silent setCurrentColour
    // could still end in a broadcast.
    if (shown(c) == colour_)
        return;
    takeColour(c);
    suppressBroadcast_ = false;
    update();
}

void JColourSelector::buttonClicked(juce::Button *clicked)
{
    auto *b = dynamic_cast<ColourTextButton *>(clicked);
    if (!b)
        return;
    const int id = b->getIdentifier();
    if (id >= idIntegers && id <= idHex) {
        // Pressing the lit mode button has just switched it off, so it is put back on without a
        // notification and the mode stays.
        if (!b->getToggleState()) {   /* one of the three is always on */
            b->setToggleState(true, juce::dontSendNotification);
            return;
        }
        // The others go off silently, as a notification would bring them back here with their
        // toggle off, and the branch above would light them again.
        for (int other = idIntegers; other <= idHex; other++)
            if (other != id && button(other))
                button(other)->setToggleState(false, juce::dontSendNotification);
        displayMode_ = id;
        // Also stored outside the picker, where the constructor of the next one reads its starting
        // mode.
        swatches_setdisplaymode(id);
        // The values stay the same, so the sliders would not rewrite their texts by themselves.
        if (flags_ & showSliders)
            for (int i = 0; i < ((flags_ & showAlpha) ? 4 : 3); i++)
                sliders_[i]->updateText();
    } else if (id == idStore) {
        storeMode_ = b->getToggleState();
        if (!storeMode_)
            repaint();
    } else if (id == idLoad) {
        loadSwatches();
    } else if (id == idSave) {
        saveSwatches();
    }
}

void JColourSelector::loadSwatches()
{
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    // Any result but 0 leaves the palette as it is.
    if (open_dialog(name, &path, &type, &kJson, 1) != 0)
        return;
    swatches_read(name, path);
    swatches_setdirty();
    // Sends a change message although the colour is the same, so listeners must not take each
    // message for a new colour.
    update();
    repaint();
}

void JColourSelector::saveSwatches()
{
    // The name offered in the dialog; on success the dialog's name and path are what the palette
    // is written under.
    char name[VEK_FILENAME_MAX] = "untitled.vekswatches";
    short path = 0;
    t_fourcc type = kJson;
    if (saveasdialog_extended(name, &path, &type, &kJson, 1) != 0)
        return;
    swatches_write(name, path);
}

/* ---- with the shared palette ---- */

ColourSelectorWithSwatches::ColourSelectorWithSwatches(int flags, int edgeGap, int gap)
    : JColourSelector(flags, edgeGap, gap)
{
    // Promises that paint covers the whole area, which holds as long as the background colour it
    // fills with has no transparency.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setBroughtToFrontOnMouseClick(true);
    setMouseClickGrabsKeyboardFocus(true);
    setName("Colour");
    // Leads to resized, which creates the swatches; by now the base is complete and getNumSwatches
    // of this class answers.
    setSize(300, 420);
}

ColourSelectorWithSwatches::~ColourSelectorWithSwatches() = default;

int ColourSelectorWithSwatches::getNumSwatches() const
{
    // resized asks for the number before it makes a swatch, so the palette is set up before those
    // swatches read their colours.
    swatches_init_once();
    return SWATCHES_COUNT;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) const
{
    return juce_color_from_jrgba(swatches_get(index));
}

// Can be const because the colour goes into the palette and not into this object.
void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour &c) const
{
    _jrgba x;
    jrgba_from_juce_color(&x, c);
    swatches_set(index, x);
}
