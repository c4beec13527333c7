/* Named interface colours as toolkit colours, the way every look-and-feel
 * painter reads them: an unknown id leaves the caller's colour, which is
 * therefore the fallback. Kept apart from the fill sources because it
 * needs the colour registry. */
#include "graphics/fillsource_juce.h"

#include "style/jcolor.h"

bool jcolor_getjucecolor(symbol *id, juce::Colour &c)
{
    _jcolor *x = jcolor_lookup(id);
    if (!x)
        return false;
    auto byte = [](double v) { return (juce::uint8)((int)(v * 255.0) & 0xff); };
    c = juce::Colour(byte(x->oncolor.red), byte(x->oncolor.green), byte(x->oncolor.blue), (float)x->oncolor.alpha);
    return true;
}
