/* The console list model (see VekWindowEventViewerModel.h). */
#include "ui/console/view/VekWindowEventViewerModel.h"

#include "environment/shell/dropload.h"
#include "graphics/jgraphics.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The space, bullet and space make three characters, the 3 that measureFixedWidth adds to the
// length of a name.
const juce::String kBullet = juce::String(" ") + juce::String::charToString((juce::juce_wchar)0x2022) + " ";

juce::Colour to_colour(const _jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

/* A colour the owner box answers for a row. */
juce::Colour ask(object *owner, const char *message, int row)
{
    // Opaque black stands when there is no owner or it has no such method. The owner fills two
    // colours; the second is dropped here, while getObjectTextColor makes use of it.
    _jrgba c = {0, 0, 0, 1}, hilite = {0, 0, 0, 1};
    if (owner && zgetfn(owner, gensym(message)))
        object_method(owner, gensym(message), (void *)(t_ptr_int)row, &c, &hilite);
    return to_colour(c);
}

// Counts separators, not lines: "a\nb" gives 1, so calculateRowLines adds 1 to get 2. The text
// must not be null.
int line_feeds(const char *text) { return (int)std::count(text, text + std::strlen(text), '\n'); }

float laid_out_width(const juce::Font &font, const juce::String &text)
{
    // The very large width keeps the text from wrapping, so it breaks at its line feeds and the
    // bounding box is as wide as the longest line.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, 0, 32767.0f, juce::Justification::left);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}

} // namespace

VekWindowEventViewerModel::VekWindowEventViewerModel(vekwindow *c, object *o) : console(c), owner(o)
{
    // A missing or empty font name falls back to Arial. setFont also sets up the time stamp width.
    // No rows are shown yet; updateData or addNewRows brings them in.
    symbol *name = owner ? object_attr_getsym(owner, VEK_SYM("fontname")) : nullptr;
    setFont(juce::Font(name && *name->name ? name->name : "Arial", 12.0f, juce::Font::plain));
}

// The cached count changes here alone, so getCachedNumRows keeps the previous answer after rows
// are added until this is called again.
void VekWindowEventViewerModel::getNumRows(int &count) { count = cachedRows = (int)shown.size(); }

// Answers null for an index outside the shown rows, such as -1 for no row. The pointers are
// borrowed from the console's store and are not freed here.
Postrow *VekWindowEventViewerModel::rowAt(int index) const
{
    return index >= 0 && index < (int)shown.size() ? shown[(size_t)index] : nullptr;
}

void VekWindowEventViewerModel::getDataForRow(int row, juce::String &devicename, juce::String &classname,
                                              juce::String &text)
{
    // Cleared first, so that a missing row or a row without device or class leaves no text from an
    // earlier call.
    devicename = classname = text = {};
    if (Postrow *r = rowAt(row)) {
        if (r->devicename)
            devicename = juce::String::fromUTF8(r->devicename->name);
        if (r->classname)
            classname = juce::String::fromUTF8(r->classname->name);
        text = juce::String::fromUTF8(r->text);
    }
}

void VekWindowEventViewerModel::getBadgeForRow(int row, long &badge)
{
    Postrow *r = rowAt(row);
    badge = r ? (long)r->badge : 0;
}

int VekWindowEventViewerModel::getLinesForRow(int row)
{
    // Checked against lineCounts rather than shown, because a row enters shown before its count is
    // computed.
    return row >= 0 && row < (int)lineCounts.size() ? lineCounts[(size_t)row] : 0;
}

void VekWindowEventViewerModel::getBackgroundRowColor(int row, juce::Colour &c) { c = ask(owner, "background", row); }

void VekWindowEventViewerModel::getSelectedBackgroundRowColor(int row, juce::Colour &c)
{
    // This colour stays if there is no owner. The attribute call writes four doubles starting at
    // red, so the components must lie next to each other in the struct.
    _jrgba sel = {0.5, 0.6, 0.8, 1};
    if (owner)
        object_attr_getdouble_array(owner, VEK_SYM("selectionbg"), 4, &sel.red);
    // Odd rows are a little brighter, so neighbouring selected rows can be told apart.
    if (row % 2)
        jgraphics_jrgba_brighter(&sel, &sel, 0.05);
    // Half transparency marks the selection of a box that does not have the focus.
    if (owner && !object_attr_getchar(owner, VEK_SYM("focused")))
        sel.alpha = 0.5;
    c = to_colour(sel);
}

void VekWindowEventViewerModel::getBackgroundColor(juce::Colour &c)
{
    _jrgba bg = {1, 1, 1, 1};
    if (owner)
        object_attr_getdouble_array(owner, VEK_SYM("bgcolor"), 4, &bg.red);
    c = to_colour(bg);
}

void VekWindowEventViewerModel::getTextRowColor(int row, juce::Colour &c) { c = ask(owner, "textcolor", row); }

void VekWindowEventViewerModel::getObjectTextColor(int row, bool hovered, juce::Colour &c)
{
    _jrgba name = {0, 0, 0, 1}, hilite = {0, 0, 0, 1};
    if (owner && zgetfn(owner, VEK_SYM("name_textcolor")))
        object_method(owner, VEK_SYM("name_textcolor"), (void *)(t_ptr_int)row, &name, &hilite);
    // The highlight shows that a name leads to an object, so a hovered row without a referent
    // keeps the plain name colour.
    c = to_colour(hovered && postrow_referent(rowAt(row)) ? hilite : name);
}

/* ---- the shown rows ---- */

void VekWindowEventViewerModel::forgetDeletedRows()
{
    // Measures are keyed by row address. An entry left behind for a deleted row could be taken for
    // that of a new row allocated at the same address, with wrong widths.
    std::unordered_set<const Postrow *> stored(console->store->begin(), console->store->end());
    for (auto it = measures.begin(); it != measures.end();)
        it = stored.count(it->first) ? std::next(it) : measures.erase(it);
}

void VekWindowEventViewerModel::updateData()
{
    // Rows and counts are emptied together and processed goes back to 0, so addNewRows offers the
    // whole store to the filter again. Measures of rows still stored survive, which keeps a filter
    // change cheap.
    shown.clear();
    lineCounts.clear();
    forgetDeletedRows();
    processed = 0;
    addNewRows();
}

bool VekWindowEventViewerModel::addNewRows()
{
    // processed is the index of the next store row to offer, and rejected rows advance it too.
    // With 5 stored rows and processed at 3, rows 3 and 4 are offered and it ends at 5. Earlier
    // rows are not looked at again, so a changed filter or a shortened store needs updateData.
    bool added = false;
    const std::vector<Postrow *> &store = *console->store;
    for (; processed < store.size(); processed++)
        if (filter.pass(store[processed])) {
            add(store[processed]);
            added = true;
        }
    return added;
}

void VekWindowEventViewerModel::add(Postrow *row)
{
    // shown and lineCounts run in parallel: index i in both means the same row, so both must grow
    // in the same order.
    shown.push_back(row);
    makeRow(row);
}

const VekWindowEventViewerModel::PRCache &VekWindowEventViewerModel::cacheFor(Postrow *row)
{
    // Measures a row on first use. The returned reference survives later insertions into the map,
    // but not the erasing of its entry or a font change.
    auto it = measures.find(row);
    if (it == measures.end())
        it = measures.emplace(row, fixedWidth ? measureFixedWidth(row) : measure(row)).first;
    return it->second;
}

void VekWindowEventViewerModel::makeRow(Postrow *row) { lineCounts.push_back(calculateRowLines(row, cacheFor(row))); }

void VekWindowEventViewerModel::setTextFilter(const juce::String &text)
{
    if (filter.setText(text.toStdString()))
        updateData();
}

void VekWindowEventViewerModel::setShowTimes(bool on)
{
    if (on == showTimes)
        return;
    // The time stamp column narrows the room for text, so line counts change. Measures do not
    // include that column and stay valid.
    showTimes = on;
    recountLines();
}

/* ---- measuring ---- */

VekWindowEventViewerModel::PRCache VekWindowEventViewerModel::measure(const Postrow *row)
{
    // Titles are measured in bold and the text in the plain font. Class widths are kept by symbol,
    // so rows of one class share a single measurement.
    juce::Font bold = font.boldened();
    symbol *cls = row->classname ? row->classname : VEK_SYM("");
    auto known = classWidths.find(cls);
    if (known == classWidths.end()) {
        float w = row->classname ? bold.getStringWidthFloat(juce::String::fromUTF8(cls->name)) +
                                       bold.getStringWidthFloat(kBullet)
                                 : 0.0f;
        known = classWidths.emplace(cls, w).first;
    }
    float title = known->second;
    if (row->devicename)
        title += bold.getStringWidthFloat(juce::String::fromUTF8(row->devicename->name)) +
                 bold.getStringWidthFloat(kBullet);
    // The badge is at least 1.05 font heights wide, so that short numbers still get a full shape.
    // At height 12 that is 12.6, and with the gap of 5 it adds 17.6.
    if (row->badge)
        title += std::max(bold.getStringWidthFloat(juce::String(row->badge)) + 4, bold.getHeight() * 1.5f * 0.7f) +
                 5;
    juce::String text = juce::String::fromUTF8(row->text);
    // getStringWidth takes the text as one line, so text with line feeds is laid out to find its
    // widest line.
    int width = std::strchr(row->text, '\n') ? (int)std::ceil(laid_out_width(font, text)) : font.getStringWidth(text);
    return {title, width};
}

VekWindowEventViewerModel::PRCache VekWindowEventViewerModel::measureFixedWidth(const Postrow *row)
{
    // Multiplies character counts by the common width instead of measuring strings. With a width
    // of 7, class "print" and text "hello", the title is (5 + 3) * 7 + 5 = 61 and the text 35.
    float w = charWidth, title = 0;
    if (row->classname)
        title += (float)(juce::String::fromUTF8(row->classname->name).length() + 3) * w;
    if (row->devicename)
        title += (float)(juce::String::fromUTF8(row->devicename->name).length() + 3) * w;
    if (row->badge)
        title += std::max(font.getHeight() * 1.5f * 0.7f, (float)juce::String(row->badge).length() * w + 4);
    title += 5;
    int longest = 0;
    for (const juce::String &line : juce::StringArray::fromLines(juce::String::fromUTF8(row->text)))
        longest = std::max(longest, line.length());
    return {title, (int)std::ceil((float)longest * w)};
}

int VekWindowEventViewerModel::calculateRowLines(const Postrow *row, const PRCache &cache)
{
    // With width 500, no times, a title of 61 and text of 35, 485 exceeds 96, so counting line
    // feeds is enough. An exact fit goes on to the layout below.
    float side = showTimes ? timeStampWidth + 12 + 15 : 15;
    if ((float)destinationWidth - side > (float)cache.textWidth + cache.titleWidth)
        return 1 + line_feeds(row->text);
    juce::GlyphArrangement glyphs;
    // Wrapped lines keep clear of the title, so its width is taken off all of them. The minimum of
    // 1 keeps the layout width positive in a very narrow list.
    float width = std::max(1.0f, (float)destinationWidth - side - cache.titleWidth);
    glyphs.addJustifiedText(font, juce::String::fromUTF8(row->text), 0, 20, width, juce::Justification::left);
    float height = glyphs.getBoundingBox(0, -1, true).getHeight();
    // The extra pixel keeps a height just short of a whole line from being cut down: 35.5 at font
    // height 12 gives 36.5 / 12, so 3 lines. Empty text still takes one.
    return std::max(1, (int)((height + 1) / font.getHeight()));
}

void VekWindowEventViewerModel::recountLines()
{
    lineCounts.clear();
    for (Postrow *row : shown)
        makeRow(row);
}

void VekWindowEventViewerModel::setFont(juce::Font f)
{
    font = f;
    // A font counts as fixed width when "i" and "m" are equally wide. charWidth has to be set
    // before fontChanged, which measures the shown rows with it.
    fixedWidth = font.getTypefacePtr() && font.getTypefacePtr()->isSuitableForFont(font) &&
                 juce::approximatelyEqual(font.getStringWidthFloat("i"), font.getStringWidthFloat("m"));
    if (fixedWidth)
        charWidth = font.getStringWidthFloat("m");
    fontChanged();
    recountLines();
}

void VekWindowEventViewerModel::fontChanged()
{
    // All of these widths depend on the font. Rows hidden by the filter are measured again when
    // they are next shown.
    measures.clear();
    classWidths.clear();
    timeStampWidth = font.getStringWidthFloat(">5 mins");
    for (Postrow *row : shown)
        cacheFor(row);
}

void VekWindowEventViewerModel::setDestinationWidth(int width)
{
    if (width == destinationWidth)
        return;
    destinationWidth = width;
    recountLines();
}

void VekWindowEventViewerModel::recalculateLastRow()
{
    // Replaces the stored measure directly, since cacheFor would return the one taken before the
    // text grew. The count is appended if the row has none yet, otherwise overwritten.
    if (shown.empty())
        return;
    Postrow *last = shown.back();
    PRCache cache = fixedWidth ? measureFixedWidth(last) : measure(last);
    measures[last] = cache;
    int lines = calculateRowLines(last, cache);
    if (lineCounts.size() < shown.size())
        lineCounts.push_back(lines);
    else
        lineCounts.back() = lines;
}

/* ---- events, to the box ---- */

void VekWindowEventViewerModel::selectionChanged()
{
    if (owner)
        object_method(owner, VEK_SYM("selectionchanged"));
}

void VekWindowEventViewerModel::rowClicked(int row, const juce::MouseEvent &e)
{
    // Other clicks are not sent to the box, whose selection news comes through selectionChanged.
    // The menu position is in screen coordinates.
    if (!owner || !e.mods.isPopupMenu())
        return;
    juce::Point<int> at = e.getScreenPosition();
    object_method(owner, VEK_SYM("contextmenu"), rowAt(row), (void *)(t_ptr_int)at.x, (void *)(t_ptr_int)at.y);
}

void VekWindowEventViewerModel::rowDoubleClicked(int row)
{
    if (owner)
        object_method(owner, VEK_SYM("rowdoubleclicked"), (void *)(t_ptr_int)row);
}

void VekWindowEventViewerModel::mouseIsOverRow(int row)
{
    // The row may be out of range when the pointer leaves the rows; rowAt then hands
    // postrow_referent a null row.
    if (owner)
        object_method(owner, VEK_SYM("tinge"), postrow_referent(rowAt(row)));
}

void VekWindowEventViewerModel::openFiles(const juce::StringArray &paths)
{
    for (const juce::String &p : paths) {
        char name[512];
        short path = 0;
        // A result of 0 means that name and path were both filled in. Paths that do not resolve
        // are skipped and the rest still open.
        if (path_frompathname(p.toRawUTF8(), &path, name) == 0)
            dropload(name, path);
    }
}

juce::String VekWindowEventViewerModel::getTimeStampForRow(int row)
{
    Postrow *r = rowAt(row);
    if (!r)
        return {};
    double now = 0;
    // The stamp depends on the current time, so the same row can give a different text at the next
    // repaint.
    clock_getftime(&now);
    return console_timestamp(now, r->time);
}
