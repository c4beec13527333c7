/* The font information table: old patchers' font numbers and family names
 * both ways, the import scale of old font sizes, and old 8-bit text made
 * UTF-8.
 * The tables are filled once, in row order, so a name in several rows
 * finds the number of its last row; records are never freed, so a symbol
 * or number handed out stays good for the life of the process. */
#include "environment/vekobject/vekobj.h"
#include "graphics/jgraphics.h"
#include "kernel/charset.h"
#include "kernel/core.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include <unicode/ucnv.h>

namespace {

struct fontrow {
    short first, last;
    const char *name;
};

const fontrow s_rows[] = {
    {0, 1, "Arial"}, {2, 2, "Times New Roman"}, {3, 3, "Arial"}, {4, 4, "Courier New"},
    {5, 9, "Times New Roman"}, {10, 10, "Arial"}, {11, 11, "Wingdings"}, {12, 12, "Baskerville Old Face"},
    {13, 19, "Arial"}, {20, 20, "Times New Roman"}, {21, 21, "Arial"}, {22, 22, "Courier New"},
    {23, 23, "Symbol"}, {24, 24, "Wingdings"}, {25, 127, "Arial"}, {128, 128, "MS Serif"},
    {129, 129, "Baskerville Old Face"}, {130, 130, "MS Serif"}, {131, 133, "MS Sans Serif"}, {134, 134, "Courier"},
    {135, 135, "Modern"}, {136, 136, "Roman"}, {137, 137, "Script"}, {138, 138, "Terminal"},
    {139, 139, "Arial"}, {140, 140, "Times New Roman"}, {141, 141, "Courier New"},
};

/* Numbers 142 to 315, one family each, in order. */
const char *const s_families[] = {
    "@Arial Unicode MS", "@MS Mincho", "ADMUI3Lg", "ADMUI3Sm", "Agency FB", "Algerian", "Arial Black",
    "Arial Narrow", "Arial Rounded MT Bold", "Arial Unicode MS", "Baskerville Old Face", "Bauhaus 93", "Bell MT",
    "Berlin Sans FB", "Berlin Sans FB Demi", "Bernard MT Condensed", "Blackadder ITC", "Bodoni MT",
    "Bodoni MT Black", "Bodoni MT Condensed", "Bodoni MT Poster Compressed", "Book Antiqua", "Bookman Old Style",
    "Bookshelf Symbol 7", "Bradley Hand ITC", "Britannic Bold", "Broadway", "Brush Script MT", "Calibri",
    "Californian FB", "Calisto MT", "Cambria", "Cambria Math", "Candara", "Castellar", "Centaur", "Century",
    "Century Gothic", "Century Schoolbook", "Chiller", "Colonna MT", "Comic Sans MS", "Consolas", "Constantia",
    "Cooper Black", "Copperplate Gothic Bold", "Copperplate Gothic Light", "Corbel", "Curlz MT",
    "Edwardian Script ITC", "Elephant", "Engravers MT", "Eras Bold ITC", "Eras Demi ITC", "Eras Light ITC",
    "Eras Medium ITC", "Estrangelo Edessa", "Felix Titling", "Fixedsys", "Footlight MT Light", "Forte",
    "Franklin Gothic Book", "Franklin Gothic Demi", "Franklin Gothic Demi Cond", "Franklin Gothic Heavy",
    "Franklin Gothic Medium", "Franklin Gothic Medium Cond", "Freestyle Script", "French Script MT", "Garamond",
    "Gautami", "Georgia", "Gigi", "Gill Sans MT", "Gill Sans MT Condensed", "Gill Sans MT Ext Condensed Bold",
    "Gill Sans Ultra Bold", "Gill Sans Ultra Bold Condensed", "Gloucester MT Extra Condensed", "Goudy Old Style",
    "Goudy Stout", "Haettenschweiler", "Harlow Solid Italic", "Harrington", "High Tower Text", "Impact",
    "Imprint MT Shadow", "Informal Roman", "Jokerman", "Juice ITC", "Kartika", "Kristen ITC", "Kunstler Script",
    "Latha", "Lucida Bright", "Lucida Calligraphy", "Lucida Console", "Lucida Fax", "Lucida Handwriting",
    "Lucida Sans", "Lucida Sans Typewriter", "Lucida Sans Unicode", "Magneto", "Maiandra GD", "Mangal", "Marlett",
    "Matura MT Script Capitals", "Microsoft Sans Serif", "Mistral", "Modern No. 20", "Monotype Corsiva",
    "MS Mincho", "MS Outlook", "MS Reference Sans Serif", "MS Reference Specialty", "MT Extra", "MV Boli",
    "Myriad Condensed Web", "Myriad Web", "Myriad Web Pro", "Myriad Web Pro Condensed", "Niagara Engraved",
    "Niagara Solid", "OCR A Extended", "Old English Text MT", "Onyx", "Palace Script MT", "Palatino Linotype",
    "Papyrus", "Parchment", "Perpetua", "Perpetua Titling MT", "Playbill", "Poor Richard", "Pristina", "Raavi",
    "Rage Italic", "Ravie", "Rockwell", "Rockwell Condensed", "Rockwell Extra Bold", "Script MT Bold", "Segoe UI",
    "Showcard Gothic", "Shruti", "Small Fonts", "Snap ITC", "Stencil", "Sydnie", "Sylfaen", "System", "Tahoma",
    "Tempus Sans ITC", "Trebuchet MS", "Tunga", "Tw Cen MT", "Tw Cen MT Condensed",
    "Tw Cen MT Condensed Extra Bold", "Verdana", "Viner Hand ITC", "VisualUI", "Vivaldi", "Vladimir Script",
    "Vrinda", "Webdings", "Wide Latin", "Wingdings 2", "Wingdings 3", "WST_Czec", "WST_Engl", "WST_Fren",
    "WST_Germ", "WST_Ital", "WST_Span",
};
static_assert(sizeof(s_families) / sizeof(s_families[0]) == 316 - 142, "numbers 142..315");

struct fontrecord {
    symbol *name;
    short number;
};

/* Made on first use, never freed (records outlive every caller); replaced
 * records stay in the list. */
struct tables {
    std::deque<fontrecord> records;
    std::map<short, fontrecord *> bynumber;
    std::map<std::string, fontrecord *> byname;
};
tables *s_tables;
double s_importscale = 1.0;

std::string lowercase(const char *s)
{
    std::string out(s, strnlen(s, 1023));
    for (char &c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

void store(short number, symbol *name)
{
    s_tables->records.push_back({name, number});
    fontrecord *r = &s_tables->records.back();
    s_tables->bynumber[number] = r;
    s_tables->byname[lowercase(name->name)] = r;
}

/* Old text-encoding numbers with an ICU converter. */
const char *icu_name_of(long encoding)
{
    static const struct { long code; const char *name; } names[] = {
        {0, "macintosh"},   {1, "Shift_JIS"},    {2, "Big5"},          {3, "EUC-KR"},
        {6, "x-mac-greek"}, {7, "x-mac-cyrillic"}, {25, "GB2312"},     {29, "x-mac-centraleurroman"},
        {35, "x-mac-turkish"}, {0x201, "ISO-8859-1"}, {0x202, "ISO-8859-2"}, {0x205, "ISO-8859-5"},
        {0x207, "ISO-8859-7"}, {0x20F, "ISO-8859-15"}, {0x400, "IBM437"}, {0x500, "windows-1252"},
        {0x501, "windows-1250"}, {0x502, "windows-1251"}, {0x503, "windows-1253"}, {0x504, "windows-1254"},
        {0x600, "US-ASCII"}, {0x08000100, "UTF-8"},
    };
    for (const auto &n : names)
        if (n.code == encoding)
            return n.name;
    return nullptr;
}

/* Converter errors as the old converter's statuses. */
const long kTextUnsupportedEncodingErr = -8738, kTextMalformedInputErr = -8739;

} // namespace

VEK_BEGIN_C

void fontinfo_init(void)
{
    if (s_tables)
        return;
    s_tables = new tables;
    for (const fontrow &r : s_rows)
        for (int n = r.first; n <= r.last; n++)
            store((short)n, gensym(r.name));
    for (size_t i = 0; i < sizeof(s_families) / sizeof(s_families[0]); i++)
        store((short)(142 + i), gensym(s_families[i]));
    store(12077, gensym("Arial Black"));
    store(3, gensym("Geneva"));
}

void fontinfo_add(void *, short number, symbol *name)
{
    fontinfo_init();
    if (name)
        store(number, name);
}

symbol *fontinfo_getname(short number)
{
    if (s_tables) {
        auto it = s_tables->bynumber.find(number);
        if (it != s_tables->bynumber.end() && it->second->name && it->second->name->name[0])
            return it->second->name;
    }
    return VEK_SYM("Arial"); /* no platform table of old font numbers here */
}

short fontinfo_getnumber(symbol *name)
{
    if (!s_tables || !name)
        return -1;
    auto it = s_tables->byname.find(lowercase(name->name));
    return it == s_tables->byname.end() ? -1 : it->second->number;
}

double fontinfo_getsize(short size) { return size * s_importscale; }

void fontinfo_setimportfontscale(double scale) { s_importscale = scale; }

void fontinfo_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vek_importfontscale_extend("graphics: fontinfo_setimportfontscale", fontinfo_setimportfontscale);
}

long fontinfo_convert(object *x, const char *text, long length, long srcencoding, char **out)
{
    const char *name = icu_name_of(srcencoding);
    UErrorCode status = U_ZERO_ERROR;
    UConverter *from = name ? ucnv_open(name, &status) : nullptr;
    if (!from || U_FAILURE(status)) {
        object_error(x, "error %ld converting text", kTextUnsupportedEncodingErr);
        return kTextUnsupportedEncodingErr;
    }
    UConverter *to = ucnv_open("UTF-8", &status);
    const long capacity = length * 4 + 4; /* four bytes of UTF-8 at most for each byte */
    char *buffer = (char *)sysmem_newptr(capacity);
    char *end = buffer;
    if (buffer && to && U_SUCCESS(status)) {
        const char *in = text;
        ucnv_convertEx(to, from, &end, buffer + capacity - 1, &in, text + length, nullptr, nullptr, nullptr, nullptr,
                       true, true, &status);
    }
    ucnv_close(from);
    ucnv_close(to);
    if (!buffer || U_FAILURE(status)) {
        sysmem_freeptr(buffer);
        object_error(x, "error %ld converting text", kTextMalformedInputErr);
        return kTextMalformedInputErr;
    }
    *end = 0;
    *out = (char *)sysmem_resizeptr(buffer, (long)(end - buffer) + 1);
    return 0;
}

void fontinfo_reconverthandle(object *x, t_handle h, long srcencoding)
{
    if (!h || !*h)
        return;
    long old = sysmem_lockhandle(h, 1);
    long roman = 0;
    char *bytes = charset_utf8tomacroman(*h, (long)strnlen(*h, (size_t)sysmem_handlesize(h)), &roman);
    char *utf8 = nullptr;
    if (bytes && fontinfo_convert(x, bytes, roman, srcencoding, &utf8) == 0) {
        long n = (long)std::strlen(utf8) + 1;
        if (sysmem_resizehandle(h, n) == VEK_ERR_NONE)
            std::memcpy(*h, utf8, (size_t)n);
        sysmem_freeptr(utf8);
    }
    sysmem_freeptr(bytes);
    sysmem_lockhandle(h, old);
}

long fontinfo_getencoding(void) { return 0; }
long fontinfo_prefcheckencoding(void) { return 1; }
long fontinfo_makefile(void) { return 0; }
long fontinfo_makecode(void) { return 0; }

VEK_END_C
