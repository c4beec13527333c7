/* The photo grid box's tiles and the content component that answers them:
 * a tile draws its thumbnail (a bitmap, or an SVG recoloured to the theme)
 * or the broken-file picture, fades in a dark overlay with the title while
 * hovered, can carry a play button for a preview through the box's image
 * supplier, and drags every selected result with one composite picture.
 * The layout, selection and scaling are the viewers' grid. Main thread. */
#ifndef VEK_BROWSER_SLIDEOUT_PHOTOGRIDTILES_H
#define VEK_BROWSER_SLIDEOUT_PHOTOGRIDTILES_H
#include "kernel/vek.h"
#include "ui/viewers/PhotoGridComponents.h"

typedef struct _jsvg t_jsvg;
class PhotoGridContent;

class PhotoGridTile : public Photo2Component, private juce::Timer {
public:
    PhotoGridTile(PhotoGridContent *grid, int index, const juce::String &name, short path, bool playButton);
    ~PhotoGridTile() override;

    short getPath() const { return path_; }
    bool isBroken() const { return broken_; }
    float getOverlayAlpha() const { return overlay_; }
    bool isFading() const { return isTimerRunning(); }
    bool isPlaying() const { return playing_; }
    bool isPreviewActive() const { return active_; }
    /* Ends this tile's preview state (another tile's preview started). */
    void stopPreview();
    /* Puts a cached tile back at rest: not playing. */
    void clearPlaying() { playing_ = false; }
    /* The drag description of the selection; empty for a broken tile. */
    juce::var getDragSourceDescription();
    /* The tile painted at H x H without its outline or title. */
    juce::Image getDragImage();
    /* Where the play button answers the mouse. */
    juce::Rectangle<int> buttonArea() const { return {getWidth() / 2 - 12, 20, 24, 24}; }
    /* One fade step, as the 100 ms timer runs it. */
    void fadeStep() { timerCallback(); }

    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void timerCallback() override;
    PhotoGridContent *content() const;
    void drawSVG(juce::Graphics &g);
    void drawBogus(juce::Graphics &g);
    void drawTitle(juce::Graphics &g, juce::Colour colour);
    void drawPlayPause(juce::Graphics &g);

    short path_;
    bool dragging_ = false;
    juce::Image thumbnail_;
    int imageWidth_ = 0, imageHeight_ = 0;
    bool broken_ = false;
    bool svg_ = false;
    bool hovered_ = false;
    bool active_ = false;
    bool playing_ = false;
    bool playButton_ = false;
    bool overButton_ = false;
    float overlay_ = 0;
    float fadeStep_ = 0;
    t_jsvg *drawing_ = nullptr;  /* the shared cache's */
    t_jsvg *remapped_ = nullptr; /* owned */
};

class PhotoGridContent : public PhotoGrid2ContentComponent {
public:
    PhotoGridContent(object *box, object *view) : PhotoGrid2ContentComponent(box, view) {}

    /* A thumbnail W x H of the file, from the image supplier or read by the
     * box's "kind"; false when there is no picture. */
    bool getImage(int index, const juce::String &name, short path, int width, int height, juce::Image &out,
                  int &imageWidth, int &imageHeight);
    void getInfoText(int index, juce::String &title, juce::String &subtitle);
    void playPreview(int index, const juce::String &name, short path, bool play);
    bool getContextMenu(int index, juce::PopupMenu &menu);
    juce::Image getDragImageForSelectedItems(int index, juce::Point<int> &offset);
    juce::String getDragDescriptionForSelectedItems();
    /* How many pictures were read (benchmarks, tests). */
    static long imagesRead();

protected:
    Photo2Component *createTile(int index, const juce::String &name, const juce::String &id) override;
};

VEK_BEGIN_C
/* The box class "photogrid" ("box"). */
void photogrid2_initclass(void);
VEK_END_C
#endif
