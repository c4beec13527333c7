/* The message bar's link button (see the header). */
#include "ui/widgets/VekHyperlinkButton.h"
#include "environment/shell/desktopopen.h"

VekHyperlinkButton::VekHyperlinkButton(const juce::String &text, const juce::URL &url)
    : juce::HyperlinkButton(text, url.toString(false).isEmpty() ? juce::URL(text) : url)
{
}

bool VekHyperlinkButton::opens(const juce::URL &url)
{
    return url.getScheme().startsWithIgnoreCase("http") || url.getDomain().startsWithIgnoreCase("x-apple.");
}

/* Opened by the desktop's opener started directly, never through a shell:
 * link texts come from patchers and externals. */
void VekHyperlinkButton::clicked()
{
    if (!opens(getURL()))
        return;
    const juce::String text = getURL().toString(true);
    const int colon = juce::jmax(0, text.indexOfChar(':'));
    desktop_openurl((text.substring(0, colon).toLowerCase() + text.substring(colon)).toRawUTF8());
}
