/* The library's start-up and the helpers its widgets share. */
#include "ui/widgets/widgets.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/favoritesave.h"
#include "ui/shellui/namedcolour.h"
#include "patcher/jrgba.h"

#include <cstring>

// Registers the kernel classes at start-up, stops animations at shutdown, and turns colour names,
// the system font symbol and raw UTF-8 into JUCE values with a fallback for each.
void vekwidgets_init(void)
{
    closebutton_initclass();
    favoritesave_initclass();
}

void vekwidgets_shutdown(void)
{
    // Asks without creating, so that a shutdown with no toolkit running does not start one.
    if (juce::MessageManager::getInstanceWithoutCreating())
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
}

juce::Colour widget_colour(const char *name) { return widget_colour(gensym(name)); }

juce::Colour widget_colour(symbol *name)
{
    juce::Colour c = juce::Colours::transparentBlack;
    vek_named_colour(name, c);
    return c;
}

juce::Font widget_systemfont(float height, int styleFlags)
{
    symbol *name = systemfontsym();
    return juce::Font(name && *name->name ? juce::String::fromUTF8(name->name) : juce::Font::getDefaultSansSerifFontName(),
                      height, styleFlags);
}

juce::String widget_cuttext(const char *text, size_t maxBytes)
{
    if (!text)
        return {};
    const size_t length = std::strlen(text);
    if (length <= maxBytes)
        return juce::String::fromUTF8(text, (int)length);
    static const char ellipsis[] = "\xe2\x80\xa6";
    // Room for the ellipsis's three bytes. With maxBytes 8, "abcdéfgh" has 9 bytes, so keep starts
    // at 5, the second byte of "é", and steps back to 4: "abcd" and the ellipsis, 7 bytes.
    size_t keep = maxBytes > 3 ? maxBytes - 3 : 0;
    while (keep > 0 && ((unsigned char)text[keep] & 0xC0) == 0x80) /* not inside a character */
        --keep;
    return juce::String::fromUTF8(text, (int)keep) + juce::String::fromUTF8(ellipsis);
}
