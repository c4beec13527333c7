/* The viewed component of a canvas's viewport: the patcher's background
 * (flat when locked; editing colour, device area and grid when unlocked),
 * the rubber band above the layers, and the keyboard focus order that
 * boxes name themselves in a locked view. Its events and tips are the
 * canvas's.
 * It is drawn from a kept picture of its visible area: a scroll moves the
 * picture and paints only what came into view (VisibleAreaCache). */
#pragma once

#include "ui/shellui/VekTooltipClient.h"
#include "ui/windows/jkeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>
#include <functional>
#include <memory>

class PatcherComponent;

class PatcherContentComponent : public juce::Component, public VekTooltipClient {
public:
    explicit PatcherContentComponent(PatcherComponent *canvas);
    ~PatcherContentComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    /* Keys go to the canvas's key map, with their repeat flag. */
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void resized() override;
    juce::String getTooltip() override;
    void updateTooltipBounds(const juce::String &tip, juce::Point<int> screenPos, juce::Rectangle<int> parentArea,
                             juce::Rectangle<int> &bounds) override;
    int getDelayBeforeTipAppears() override;
    /* The canvas itself shows no tip (its boxes do). */
    bool mayHaveTip() override { return false; }

    PatcherComponent *getCanvas() const { return canvas_; }
    /* Runs `f`, whose repaints only ask for the picture of the lock state
     * now shown, without invalidating the kept picture. */
    void keepingPictures(const std::function<void()> &f);

    /* The grid tile, made now if need be, and what it is made for (none
     * while the grid size has a zero component or before the first
     * unlocked paint). */
    const juce::Image *getGridBrush() { return gridBrush().isValid() ? &brush_ : nullptr; }
    double getGridStepX() const { return stepX_; }
    double getGridStepY() const { return stepY_; }
    bool getBrushHasLines() const { return brushLines_; }

    /* Steps at or above this paint their few lines directly instead of
     * from a tile, so a huge grid size never makes a huge image. */
    static constexpr double maxTileStep = 4096;

    /* Whether the background covers every pixel with an opaque colour. */
    bool isBackgroundOpaque() const;
    /* What the background's pixels depend on besides the area: the lock,
     * zoom, colours, grid, device area and the grid's anchor, which moves
     * with the area when the tile's residual is not zero. A picture made
     * under another key is stale (some of these repaint the canvas, not
     * the content). */
    using BackgroundKey = std::array<double, 13>;
    BackgroundKey backgroundKey(juce::Rectangle<int> area) const;

private:
    juce::Point<int> gridAnchor(juce::Rectangle<int> area) const;
    juce::Colour backgroundColour(bool locked) const;
    void paintGridWithTiledImage(juce::Graphics &g);
    bool makeOpaqueTileCurrent(juce::Colour bg);
    void paintOpaqueGrid(juce::Graphics &g, juce::Colour bg);
    std::vector<std::pair<int, int>> findMarkedRows() const;
    void paintGridDirectly(juce::Graphics &g, juce::Rectangle<int> area, juce::Point<int> origin);
    void makeGridBrushImageCurrent();
    const juce::Image &gridBrush();
    juce::Colour gridInk() const;

    PatcherComponent *canvas_;
    KeyRepeatTracker repeats_;
    /* the tile (made at its first use after tileSerial_ changed), its size
     * (0 while none is used) */
    juce::Image brush_;
    bool brushStale_ = false;
    int tileW_ = 0, tileH_ = 0;
    int tileSerial_ = 0;
    /* the tile over the colour (none when banded), and the tileSerial_ it was made for */
    juce::Image opaqueTile_;
    int opaqueTileOf_ = -1;
    juce::Colour opaqueTileColour_;
    /* the runs of the tile's rows with ink, each over the colour as a
     * whole-width piece; none when most rows carry marks */
    std::vector<std::pair<int, juce::Image>> opaqueTileBands_;
    bool opaqueTileBanded_ = false;
    double stepX_ = 0, stepY_ = 0;
    double residualX_ = 0, residualY_ = 0;
    juce::Colour brushColour_ = juce::Colours::white;
    bool brushLines_ = false;
};

/* The focus order of a locked canvas: a box's "nextfocus" and "prevfocus"
 * name the box (by scripting name, then id) that takes the focus next. */
class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent *canvas) : canvas_(canvas) {}
    juce::Component *getDefaultComponent(juce::Component *) override { return nullptr; }
    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;

private:
    juce::Component *named(juce::Component *current, const char *attr);
    PatcherComponent *canvas_;
};
