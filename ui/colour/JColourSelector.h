/* The colour picker: one colour edited in up to five sections (a colour
 * display at the top, a saturation/brightness field with a hue strip,
 * red/green/blue/alpha sliders, the number-format and swatch-file buttons,
 * and a grid of swatches), every change broadcast. A colour set from
 * outside is not broadcast back. ColourSelectorWithSwatches shows the
 * shared palette (ui/colour/swatches.h) in 7 rows of 8. Main thread only. */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ColourTextButton;
class JColourSpaceView;
class JHueSelectorComp;
class ColourDisplayComp;
class SwatchComponent;
class JColourComponentSlider;

class JColourSelector : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Slider::Listener,
                        public juce::Button::Listener {
public:
    /* Section flags. */
    enum { showAlpha = 1, showColourAtTop = 2, showSliders = 4, showColourspace = 8, showButtons = 16 };
    /* Button ids: the display modes 1-3, then "store", "load", "save". */
    enum { idIntegers = 1, idFractions, idHex, idStore, idLoad, idSave };

    JColourSelector(int flags, int edgeGap, int gapAroundColourSpace);
    ~JColourSelector() override;

    juce::Colour getCurrentColour() const { return colour_; }
    /* From outside: stored (opaque without alpha) and shown, not broadcast. */
    void setCurrentColour(juce::Colour c);
    /* Takes a colour picked here (opaque without alpha) and broadcasts it;
     * the field and hue strip keep their own hue, saturation and brightness. */
    void pick(juce::Colour c, bool recomputeHsb = true);
    juce::Colour shown(juce::Colour c) const { return (flags_ & showAlpha) ? c : c.withAlpha((juce::uint8)255); }
    int getFlags() const { return flags_; }
    int getDisplayMode() const { return displayMode_; }
    int getEdgeGap() const { return edgeGap_; }
    int getPreviewHeight() const { return previewHeight_; }
    bool isStoreMode() const { return storeMode_; }
    void endStoreMode();
    void setEmbedded(bool e) { embedded_ = e; }
    bool isEmbedded() const { return embedded_; }
    float h = 0, s = 0, v = 0;

    ColourTextButton *button(int id) const { return id >= 1 && id <= 6 ? buttons_[id - 1] : nullptr; }
    juce::Slider *slider(int i) const { return i >= 0 && i < 4 ? (juce::Slider *)sliders_[i] : nullptr; }
    juce::Component *colourSpace() const;
    juce::Component *hueStrip() const;
    juce::Component *colourDisplay() const;
    juce::Component *swatch(int i) const { return i >= 0 && i < swatches_.size() ? (juce::Component *)swatches_[i] : nullptr; }
    int swatchComponents() const { return swatches_.size(); }

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &) override;
    void resized() override;
    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour(int) const { return juce::Colours::black; }
    virtual void setSwatchColour(int, const juce::Colour &) const {}
    void buttonStateChanged(juce::Button *) override {}
    void buttonClicked(juce::Button *) override;
    void sliderValueChanged(juce::Slider *) override;

    void update();

private:
    void takeColour(juce::Colour c);
    void loadSwatches();
    void saveSwatches();

    juce::Colour colour_;
    JColourComponentSlider *sliders_[4] = {};
    ColourTextButton *buttons_[6] = {};
    JColourSpaceView *colourSpace_ = nullptr;
    JHueSelectorComp *hueSelector_ = nullptr;
    ColourDisplayComp *colourDisplay_ = nullptr;
    juce::Array<SwatchComponent *> swatches_;
    juce::Point<int> dragOrigin_;
    int flags_;
    int previewHeight_ = 0;
    int edgeGap_;
    int displayMode_;
    bool storeMode_ = false;
    bool embedded_ = false;
    bool suppressBroadcast_ = false;
};

class ColourSelectorWithSwatches : public JColourSelector {
public:
    ColourSelectorWithSwatches(int flags, int edgeGap, int gapAroundColourSpace);
    ~ColourSelectorWithSwatches() override;
    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int index) const override;
    void setSwatchColour(int index, const juce::Colour &c) const override;
};

/* The slider text of a value 0-255 in a display mode, and its reading. */
juce::String colourslider_text(int mode, double value);
double colourslider_value(int mode, const juce::String &text);
