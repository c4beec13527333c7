/* The font layer's shared pieces: typefaces for family names (the project's
 * fonts first, then the system's), JUCE fonts built on them, and the bound
 * on the length of a text. Only the font and text sources include this. */
#ifndef VEK_GRAPHICS_FONT_INTERNAL_H
#define VEK_GRAPHICS_FONT_INTERNAL_H
#include "graphics/graphics_internal.h"

/* The typeface that serves a family in a style: never null. A family that
 * is not installed gets fontconfig's stand-in, else the default sans-serif. */
juce::Typeface::Ptr font_typeface(const juce::String &family, bool bold, bool italic);
/* A font of that family and style whose height in points is points. */
juce::Font font_make(const juce::String &family, bool bold, bool italic, float points, bool underline);
/* The same font with another family or style, keeping height and underline. */
juce::Font font_restyle(const juce::Font &f, const juce::String &family, bool bold, bool italic);
/* The real family and style names of the file that serves a family. */
juce::String font_real_family(const juce::String &family, bool bold, bool italic);
juce::String font_real_style(const juce::String &family, bool bold, bool italic);
/* Installs the resolver for JUCE fonts made by name elsewhere. */
void font_install_resolver();
/* UTF-8 text as a JUCE string, cut at JFONT_TEXT_MAX bytes (with one
 * message naming the cut) on a character boundary. */
juce::String font_text(const char *text);
/* Hands the text field class the font layer's measuring calls. */
void textmeasure_install();
#endif
