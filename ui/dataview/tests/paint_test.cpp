// The table's painting, read back from pixels of the component painted
// into an image: row backgrounds with their insets and white lines, the
// selection without the keyboard focus, the empty rows below the last,
// grid lines of cells without text, and a table without columns.
#include "ui/dataview/tests/dvview.h"

using namespace dvtest;

namespace {

const _jrgba kRed = {1, 0, 0, 1}, kBlue = {0, 0, 1, 1}, kGreen = {0, 1, 0, 1};
// Heights in pixels of the column header and of a row. List row n starts at 22 + 18n, and the
// sample points below rely on the table using these same heights.
constexpr int kHeader = 22, kRow = 18;

class DataViewPaint : public DataViewInView {
protected:
    void SetUp() override
    {
        // The base set-up must come first, as it provides the x_ that the colours are set on.
        DataViewInView::SetUp();
        jdataview_setrowcolor1(x_, &kRed);  // odd rows
        jdataview_setrowcolor2(x_, &kBlue); // even rows
        jdataview_setselectcolor(x_, &kGreen);
    }
    juce::Image paint()
    {
        // Pending messages run first, then the list takes up added rows, and then it is painted.
        // At scale 1.0 an image pixel is a component pixel.
        pump();
        DataViewComponent *c = shown(view());
        c->getListBox()->updateContent();
        return c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
    }
    static juce::uint32 argb(const juce::Image &im, int x, int y) { return im.getPixelAt(x, y).getARGB(); }
};

constexpr juce::uint32 red = 0xFFFF0000, blue = 0xFF0000FF, white = 0xFFFFFFFF;

TEST_F(DataViewPaint, RowInsetsSelectionAndTheEmptyRowsBelow)
{
    jdataview_addcolumn(x_, gensym("a"), nullptr);
    jdataview_addrow(x_, row(""));
    jdataview_addrow(x_, row(""));
    jdataview_setdrawgrid(x_, 0);
    // 22 + 18 = 40, so this row covers y 40 to 57.
    const int second = kHeader + kRow; // top of list row 1 (odd: red)
    struct Case {
        long inset;
        juce::uint32 top, belowTop, bottom;
    } cases[] = {
        {0, red, red, red},
        {1, white, red, white},
        {2, white, 0, white}, // the inner pixel row stays unpainted
    };
    for (const Case &k : cases) {
        jdataview_setrowinset(x_, k.inset);
        const juce::Image im = paint();
        EXPECT_EQ(argb(im, 50, second), k.top) << "inset " << k.inset;
        // Just the alpha is compared: 0 means nothing was painted there. With an inset of 2, y 40
        // is white, 41 is empty and 57 is white again.
        EXPECT_EQ(argb(im, 50, second + 1) >> 24, k.belowTop >> 24) << "inset " << k.inset;
        EXPECT_EQ(argb(im, 50, second + kRow - 1), k.bottom) << "inset " << k.inset;
        EXPECT_EQ(argb(im, 50, second + 9), red) << "inset " << k.inset;
    }
    jdataview_setrowinset(x_, 0);

    juce::Image im = paint();
    EXPECT_EQ(argb(im, 50, kHeader + 9), blue) << "list row 0 is even";
    EXPECT_EQ(argb(im, 250, second + 9), red) << "the row spans the whole width";
    // There are two rows, so the first empty one has index 2, which is even and therefore blue, at
    // y 22 + 36 + 9 = 67.
    EXPECT_EQ(argb(im, 50, kHeader + 2 * kRow + 9), blue) << "the first empty row has the parity of the count";
    EXPECT_EQ(argb(im, 50, kHeader + 3 * kRow + 9), red) << "and they alternate";

    shown(view())->getListBox()->selectRow(0);
    im = paint();
    const juce::Colour sel = im.getPixelAt(50, kHeader + 9);
    EXPECT_FALSE(shown(view())->hasKeyboardFocus(true));
    EXPECT_NEAR(sel.getAlpha(), 128, 1) << "half the selection's alpha without the focus";
    // Green stays near 255 although the alpha is halved, because the pixel is read back
    // unpremultiplied. The tolerance covers rounding.
    EXPECT_NEAR(sel.getGreen(), 255, 3);
    EXPECT_EQ(sel.getRed(), 0);
}

TEST_F(DataViewPaint, ACellWithoutTextKeepsItsLinesAndNoColumnsPaintsRowsOnly)
{
    jdataview_addrow(x_, row("text"));
    juce::Image im = paint();
    EXPECT_EQ(argb(im, 150, kHeader + 9), blue) << "no columns: the row background alone";

    jdataview_addcolumn(x_, gensym("a"), nullptr);
    jdataview_setpaintcellseparator(x_, 1);
    jdataview_setclient(x_, nullptr); // the text cannot be read
    im = paint();
    const int right = shown(view())->getListBox()->getHeader().getColumnPosition(0).getRight();
    // The grid line is the column's last pixel, hence right - 1. Sampling 5 pixels down keeps
    // clear of the separator at the row's bottom.
    const juce::Colour grid = im.getPixelAt(right - 1, kHeader + 5);
    const juce::Colour separator = im.getPixelAt(10, kHeader + kRow - 1);
    const juce::Colour plain = im.getPixelAt(10, kHeader + 5);
    // The client is put back before the fixture is torn down.
    jdataview_setclient(x_, (object *)box_);
    EXPECT_EQ(plain.getARGB(), blue) << "and no text";
    // White at 0.2 over blue gives a red of about 51. Black at 0.2 takes blue from 255 down to
    // about 204. Both limits leave room for rounding.
    EXPECT_GT(grid.getRed(), 40) << "white at 0.2 over blue";
    EXPECT_LT(separator.getBlue(), 230) << "black at 0.2 over blue";
    EXPECT_EQ(separator.getRed(), 0);
}

} // namespace
