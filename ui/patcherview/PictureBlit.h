/* Putting a cached picture down on the canvas straight into the pixels the
 * software renderer draws on. JUCE's own path builds an edge table for
 * every image it draws and copies or blends each pixel through a general
 * filler (an opaque pixel costs a dozen instructions, a clear one as many
 * as a visible one); here the rows of an opaque area are block copies, and
 * elsewhere a clear pixel is skipped, an opaque one copied and only the
 * rest blended by the renderer's own pixel operation. The pixels are the
 * ones drawImageAt gives. */
#ifndef VEK_UI_PATCHERVIEW_PICTUREBLIT_H
#define VEK_UI_PATCHERVIEW_PICTUREBLIT_H
#include <juce_gui_basics/juce_gui_basics.h>

/* Draws `area` of an ARGB image with its top-left at `at` in g's coordinates,
 * as g.drawImageAt(image.getClippedImage(area), at.x, at.y) does, and
 * answers true; or draws nothing and answers false, for the caller to draw
 * the usual way, unless g is a software renderer onto an ARGB image whose
 * transform is a whole-pixel move, whose clip is a list of rectangles and
 * whose colour is opaque. With `opaque` every pixel of the area has full
 * alpha (BoxImageCache::opaqueCore): its rows are copied whole. */
bool blitPicture(juce::Graphics &g, const juce::Image &image, const juce::Rectangle<int> &area, juce::Point<int> at,
                 bool opaque);

#endif
