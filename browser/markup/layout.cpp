/* The parser object "layout": one parse of a markup text into the runs of
 * a markup component's hypertext, through expat. Every buffer of text is
 * bounded (2047 bytes) and the font stack keeps each entry's resolved face,
 * size and colour, so hostile input costs time and memory in proportion to
 * its length. */
#include "browser/markup/layout.h"

#include "browser/markup/MarkupComponent.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/class.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"

#include <expat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts the closing zero, which is why the room for text is one byte less.
constexpr size_t kBuffer = 2048;
// Longest part of a tag or face name that is looked at: same() ignores bytes past it and cut()
// drops them.
constexpr size_t kNameMax = 511;

/* Faces are kept as text, not symbols: outside text makes no symbols. */
struct FontTag {
    std::string face; /* empty: not given */
    long size;        /* -1: not given */
    _jrgba color;     /* all zero: not given */
    /* resolved down the stack: the first given from the top */
    std::string useface;
    // May still be zero or less after inheriting; current_font() then falls back to 12.
    long usesize;
    _jrgba usecolor;
};

bool hascolor(const _jrgba &c) { return c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0; }

// The memory comes from object_alloc, which runs no C++ constructor, so members must be plain data
// and the vector is held by pointer and made in layout_new. The component and the element table
// are borrowed and must outlive the parse; fonts, parser and source are owned and released in
// layout_free.
struct t_layout {
    object ob;
    long justification;
    std::vector<FontTag> *fonts;
    XML_Parser parser;
    char *source;
    MarkupComponent *component;
    symbol *initface;
    long initsize;
    _jrgba initcolor;
    long linkbold, linkunderline;
    _jrgba linkcolor;
    // Depths of open tags rather than flags: after <b><b>x</b> the text is still bold, as one
    // level remains.
    long bold, italic, underline, anchor, link;
    // Characters outside links gather in text until the next tag flushes them; those inside a link
    // or a defined element gather in linktext until its closing tag.
    char target[kBuffer], linktext[kBuffer], text[kBuffer], title[kBuffer];
    // The defined element now open, or null. While set, it diverts characters to linktext and
    // decides the colour.
    t_markup_element *current;
    _hashtab *elements;
};

vekclass *s_class;

/* Appends at most what fits in a buffer of kBuffer bytes, never splitting a
 * UTF-8 sequence. */
void bounded_append(char *buffer, const char *s, size_t n)
{
    size_t used = std::strlen(buffer);
    size_t room = kBuffer - 1 - used;
    // s[n] is the first byte left out. If it is a continuation byte, the cut lies inside a
    // character, so n moves back to that character's start. With room for 2 bytes and a 3-byte
    // character next, n goes 2, 1, 0 and nothing of it is copied.
    if (n > room) {
        n = room;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer + used, s, n);
    buffer[used + n] = 0;
}

void bounded_set(char *buffer, const char *s)
{
    buffer[0] = 0;
    bounded_append(buffer, s, std::strlen(s));
}

// Compares without regard to case, so <B> opens bold as <b> does. Names that agree over their
// first kNameMax bytes count as equal.
bool same(const char *a, const char *b)
{
    for (size_t i = 0; i < kNameMax; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
    return true;
}

std::string cut(const char *s) { return std::string(s, ::strnlen(s, kNameMax)); }

/* The table's definition of a tag, found without making a symbol of it. */
t_markup_element *defined(_hashtab *elements, const char *name)
{
    struct Search {
        std::string name;
        t_markup_element *found;
    } search{cut(name), nullptr};
    // Walks the whole table because a lookup by key would need a symbol. The match is exact in
    // case, unlike that of the built-in tags, and the first hit is kept.
    hashtab_funall(
        elements,
        [](_hashtab_entry *e, void *arg) {
            auto *s = static_cast<Search *>(arg);
            if (!s->found && e->key && s->name == e->key->name)
                s->found = static_cast<t_markup_element *>(e->value);
        },
        &search);
    return search.found;
}

// With linkstyle, bold and underline come from the link settings and the open <b> and <u> tags are
// ignored; italic follows the tags either way.
juce::Font current_font(t_layout *x, bool linkstyle)
{
    const FontTag &top = x->fonts->back();
    int style = juce::Font::plain;
    if (linkstyle ? x->linkbold : x->bold > 0)
        style |= juce::Font::bold;
    if (linkstyle ? x->linkunderline : x->underline > 0)
        style |= juce::Font::underlined;
    if (x->italic > 0)
        style |= juce::Font::italic;
    const float size = top.usesize > 0 ? (float)top.usesize : 12.0f;
    juce::Font f(top.useface.empty() ? juce::Font::getDefaultSansSerifFontName()
                                     : juce::String::fromUTF8(top.useface.c_str()),
                 size, style);
    // The size is meant in points, so the height given to the constructor is replaced here.
    return f.withPointHeight(size);
}

juce::Colour current_colour(t_layout *x, bool linkstyle)
{
    // Inside a defined element this goes before everything else: its own colour if it has one,
    // otherwise the link colour, even when the element is not a link.
    if (x->current)
        return juce_color_from_jrgba(x->current->hascolor ? x->current->color : x->linkcolor);
    if (linkstyle)
        return juce_color_from_jrgba(x->linkcolor);
    const FontTag &top = x->fonts->back();
    return juce_color_from_jrgba(top.usecolor);
}

// Must run before a tag changes any style, because the run takes the font and colour in force at
// the time of the call. Without a component the text is simply dropped.
void flush(t_layout *x)
{
    if (!x->text[0])
        return;
    if (x->component)
        x->component->getLayout()->appendText(juce::String::fromUTF8(x->text), current_font(x, false),
                                               current_colour(x, false));
    x->text[0] = 0;
}

// Leaves linktext filled; the next opening link or element tag empties it.
void append_link(t_layout *x, const char *target, const char *title, const juce::Font &font, juce::Colour colour)
{
    if (x->component)
        x->component->getLayout()->appendLink(juce::String::fromUTF8(x->linktext), juce::String::fromUTF8(target),
                                              juce::String::fromUTF8(title), font, colour);
}

void push_font(t_layout *x, const std::string &face, long size, _jrgba colour)
{
    // Starts with the resolved values equal to the given ones; only those not given are then taken
    // from the entry below. Over a base of Arial, 12, black, a tag with only size 18 resolves to
    // Arial, 18, black. The first entry has nothing below it and stands as given.
    FontTag t{face, size, colour, face, size, colour};
    if (!x->fonts->empty()) {
        const FontTag &below = x->fonts->back();
        if (face.empty())
            t.useface = below.useface;
        if (size < 0)
            t.usesize = below.usesize;
        if (!hascolor(colour))
            t.usecolor = below.usecolor;
    }
    x->fonts->push_back(t);
}

// Called with 1 at the opening tag and -1 at the closing one; both calls must see the same
// definition or the depths drift.
void element_styles(t_layout *x, const t_markup_element *e, long sign)
{
    if (e->bold)
        x->bold += sign;
    if (e->italic)
        x->italic += sign;
    if (e->underline)
        x->underline += sign;
}

void XMLCALL start_tag(void *data, const XML_Char *name, const XML_Char **atts)
{
    auto *x = static_cast<t_layout *>(data);
    // The text before the tag belongs to the old style, so it goes out before any depth or font
    // changes.
    flush(x);
    if (same(name, "b"))
        x->bold++;
    else if (same(name, "i"))
        x->italic++;
    else if (same(name, "u"))
        x->underline++;
    else if (same(name, "a")) {
        x->anchor++;
        // Text and title of an earlier link would otherwise run into this one.
        x->linktext[0] = x->title[0] = x->target[0] = 0;
        // expat gives names and values alternating, ended by a null name, hence the step of two.
        for (const XML_Char **a = atts; a && a[0]; a += 2) {
            if (same(a[0], "href"))
                bounded_set(x->target, a[1]);
            else if (!std::strcmp(a[0], "title"))
                bounded_set(x->title, a[1]);
        }
    } else if (same(name, "font")) {
        std::string face;
        long size = -1;
        // All zero means no colour. A parsed colour has alpha 1, so even black counts as given and
        // is not replaced by the one below.
        _jrgba colour = {0, 0, 0, 0};
        for (const XML_Char **a = atts; a && a[0]; a += 2) {
            if (!std::strcmp(a[0], "face"))
                face = cut(a[1]);
            else if (!std::strcmp(a[0], "size"))
                size = std::strtol(a[1], nullptr, 10);
            else if (!std::strcmp(a[0], "color"))
                colour = markup_parsecolour(a[1]);
        }
        push_font(x, face, size, colour);
    } else if (same(name, "link")) {
        x->link++;
        // Turns the attributes into a message text. <link cmd="open" file="a b"/> becomes: link
        // cmd open file "a b", with a space at the end. Values holding a space are quoted so that
        // they stay one atom when the target is parsed.
        bounded_set(x->target, "link ");
        for (const XML_Char **a = atts; a && a[0]; a += 2) {
            const bool quote = std::strchr(a[1], ' ') != nullptr;
            bounded_append(x->target, a[0], std::strlen(a[0]));
            bounded_append(x->target, " ", 1);
            if (quote)
                bounded_append(x->target, "\"", 1);
            bounded_append(x->target, a[1], std::strlen(a[1]));
            if (quote)
                bounded_append(x->target, "\"", 1);
            bounded_append(x->target, " ", 1);
        }
        x->linktext[0] = x->title[0] = 0;
    } else if (x->elements) {
        if (t_markup_element *e = defined(x->elements, name)) {
            x->linktext[0] = x->title[0] = 0;
            x->current = e;
            element_styles(x, e, 1);
        }
    }
}

void XMLCALL end_tag(void *data, const XML_Char *name)
{
    auto *x = static_cast<t_layout *>(data);
    // Done before the depths go down, so that the text inside the tag still gets its style.
    flush(x);
    if (same(name, "b"))
        x->bold--;
    else if (same(name, "i"))
        x->italic--;
    else if (same(name, "u"))
        x->underline--;
    else if (same(name, "a")) {
        // The link is added only now because its text is not complete until the closing tag.
        if (x->anchor > 0) {
            x->anchor--;
            append_link(x, x->target, x->title, current_font(x, true), current_colour(x, true));
        }
    } else if (same(name, "br")) {
        if (x->component)
            x->component->getLayout()->appendText("\r", current_font(x, false), current_colour(x, false));
    } else if (same(name, "font")) {
        // The bottom entry is the initial font and must stay, since current_font() and push_font()
        // read the top of the stack.
        if (x->fonts->size() > 1)
            x->fonts->pop_back();
    } else if (same(name, "link")) {
        if (x->link > 0) {
            x->link--;
            append_link(x, x->target, x->title, current_font(x, true), current_colour(x, true));
        }
    } else if (x->current && same(name, x->current->name->name)) {
        t_markup_element *e = x->current;
        if (e->link) {
            /* the format's first "%s" takes the text; the format is never a printf format */
            std::string format = e->format ? e->format->name : "";
            // With the format "open %s" and the text "foo" the target is "open foo". A format
            // without "%s" is the target as it stands.
            const size_t at = format.find("%s");
            if (at != std::string::npos)
                format.replace(at, 2, x->linktext);
            bounded_set(x->target, format.c_str());
            // Passes false for the font, so the bold and underline of the definition apply here
            // and not the general link settings.
            append_link(x, x->target, "", current_font(x, false), current_colour(x, true));
        } else {
            std::string text = x->linktext;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (x->component)
                x->component->getLayout()->appendText(juce::String::fromUTF8(text.c_str()), current_font(x, false),
                                                      current_colour(x, false));
        }
        // Only after the run is added: the font above depends on these depths and the colour on
        // current.
        element_styles(x, e, -1);
        x->current = nullptr;
    }
}

// expat may deliver one stretch of text in several calls, so each call appends. The piece is not
// zero-terminated; only len counts.
void XMLCALL characters(void *data, const XML_Char *s, int len)
{
    auto *x = static_cast<t_layout *>(data);
    char *buffer = (x->anchor > 0 || x->link > 0 || x->current) ? x->linktext : x->text;
    std::string piece;
    piece.reserve((size_t)len);
    bool blank = false;
    for (int i = 0; i < len; ++i) {
        const unsigned char c = (unsigned char)s[i];
        // A run of white space becomes a single space, so "a", newline, tab, "b" arrives as "a b".
        // Line breaks in the source therefore do not break lines; <br/> does.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!blank)
                piece += ' ';
            blank = true;
        } else {
            piece += (char)c;
            blank = false;
        }
        // One byte more than can ever fit is enough, and that extra byte lets bounded_append() see
        // whether its cut splits a character.
        if (piece.size() >= kBuffer)
            break;
    }
    bounded_append(buffer, piece.data(), piece.size());
}

void *layout_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_layout *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->fonts = new std::vector<FontTag>();
    x->initface = gensym("");
    x->initsize = -1;
    x->initcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    return x;
}

// The runs already added belong to the component and outlive this object.
void layout_free(t_layout *x)
{
    delete x->fonts;
    if (x->parser)
        XML_ParserFree(x->parser);
    sysmem_freeptr(x->source);
}

juce::Justification justification_of(long j)
{
    switch (j) {
    case 1: return juce::Justification::centred;
    case 2: return juce::Justification::right;
    default: return juce::Justification::left;
    }
}

} // namespace

// The text must not be null. For "#ff8000" the value is 0xff8000: red 255/255 = 1, green 128/255,
// about 0.5, and blue 0.
_jrgba markup_parsecolour(const char *s)
{
    _jrgba c = {0, 0, 0, 1};
    if (*s == '#')
        ++s;
    if (std::strlen(s) != 6)
        return c;
    // Checked digit by digit because strtoul would also take a sign, leading blanks or a "0x"
    // prefix: "0x12ab" has six characters but is no colour.
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit((unsigned char)s[i]))
            return c;
    const unsigned long v = std::strtoul(s, nullptr, 16);
    c.red = ((v >> 16) & 0xff) / 255.0;
    c.green = ((v >> 8) & 0xff) / 255.0;
    c.blue = (v & 0xff) / 255.0;
    return c;
}

void markup_setjustification(HypertextComponent *h, long justification)
{
    if (h)
        h->setJustification(justification_of(justification));
}

// A null component is allowed: the parse then runs and reports errors but shows nothing.
void layout_setcomponent(object *o, MarkupComponent *c) { reinterpret_cast<t_layout *>(o)->component = c; }

void layout_setjustification(object *o, long j)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    x->justification = j;
    if (x->component)
        markup_setjustification(x->component->getLayout(), j);
}

// Only stores the values; layout_initparsing() puts them on the font stack, so a later call has no
// effect on a parse already prepared. A null colour keeps the present one.
void layout_setinitialfont(object *o, symbol *face, long size, const _jrgba *colour)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    x->initface = face ? face : gensym("");
    x->initsize = size;
    if (colour)
        x->initcolor = *colour;
}

void layout_setlinkstyle(object *o, long bold, long underline, const _jrgba *colour)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    x->linkbold = bold;
    x->linkunderline = underline;
    if (colour)
        x->linkcolor = *colour;
}

void layout_setbgcolor(object *o, const _jrgba *colour)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    if (x->component && colour)
        x->component->setBackgroundColor(juce_color_from_jrgba(*colour));
}

// Prepares a parse without running it. The component and the initial font must be set before, as
// this clears the one and pushes the other. The table is only referred to, not copied, and may be
// null.
void layout_initparsing(object *o, const char *text, _hashtab *elements)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    if (x->parser)
        XML_ParserFree(x->parser);
    // A finished expat parser takes no further document, so each parse gets a new one.
    x->parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(x->parser, start_tag, end_tag);
    XML_SetCharacterDataHandler(x->parser, characters);
    // Makes this object the data argument of the three handlers.
    XML_SetUserData(x->parser, x);
    sysmem_freeptr(x->source);
    // The wrapper takes 5 + 6 characters and the closing zero 1, so 12 of the 16 extra bytes are
    // used.
    const size_t n = std::strlen(text ? text : "") + 16;
    x->source = static_cast<char *>(sysmem_newptr((long)n));
    if (x->source)
        std::snprintf(x->source, n, "<foo>%s</foo>", text ? text : "");
    x->target[0] = x->linktext[0] = x->text[0] = x->title[0] = 0;
    x->bold = x->italic = x->underline = x->anchor = x->link = 0;
    x->current = nullptr;
    x->fonts->clear();
    push_font(x, x->initface->name, x->initsize, x->initcolor);
    x->elements = elements;
    if (x->component) {
        if (juce::Viewport *v = x->component->getViewport())
            v->setViewPosition(0, 0);
        x->component->getLayout()->clear();
    }
}

// The handlers run inside this call and add to the component as they go, so after a failure the
// runs before the error remain. The source goes in whole, marked as final; the object needs a new
// layout_initparsing() before it can parse again.
long layout_parse(object *o)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    if (!x->parser || !x->source)
        return 0;
    return XML_Parse(x->parser, x->source, (int)std::strlen(x->source), 1) == XML_STATUS_OK ? 1 : 0;
}

long layout_errorline(object *o)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    return x->parser ? (long)XML_GetCurrentLineNumber(x->parser) : 0;
}

// Never null; the text belongs to expat and is not to be freed.
const char *layout_errorstring(object *o)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    const char *s = x->parser ? XML_ErrorString(XML_GetErrorCode(x->parser)) : nullptr;
    return s ? s : "";
}

// Points into this object, so it must be used before the object is freed or prepared again.
const char *layout_source(object *o)
{
    auto *x = reinterpret_cast<t_layout *>(o);
    return x->source ? x->source : "";
}

// Needs layout_initclass() to have run, as the class is found by name. The component is not owned.
object *layout_make(MarkupComponent *component)
{
    auto *x = static_cast<object *>(object_new(VEK_SYM("nobox"), VEK_SYM("layout")));
    if (x)
        layout_setcomponent(x, component);
    return x;
}

void layout_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("layout", (method)layout_new, (method)layout_free, sizeof(t_layout), nullptr,
                            ATOM_GIMME, 0L);
    class_addmethod(c, (method)layout_setcomponent, "setcomponent", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_setjustification, "setjustification", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_setinitialfont, "setinitialfont", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_setlinkstyle, "setlinkstyle", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_setbgcolor, "setbgcolor", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_initparsing, "initparsing", ATOM_CANT, 0L);
    class_addmethod(c, (method)layout_parse, "parse", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    // Set last: it marks the class as registered, and layout_new() allocates from it.
    s_class = c;
}
