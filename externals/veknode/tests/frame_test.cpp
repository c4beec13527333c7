#include "externals/veknode/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace veknode;

namespace {

struct bytes {
    std::string data;
    size_t pos = 0;
    static long read(void *arg, char *buffer, long count)
    {
        bytes *b = (bytes *)arg;
        long n = std::min<long>(count, (long)(b->data.size() - b->pos));
        std::memcpy(buffer, b->data.data() + b->pos, (size_t)n);
        b->pos += (size_t)n;
        return n;
    }
    static long next(void *arg, char *byte) { return read(arg, byte, 1); }
};

std::string head(uint32_t n)
{
    return {char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)};
}

TEST(VeknodeFrame, LengthBytesAreBigEndianBeforeTheText)
{
    for (size_t n : {0, 2, 300, 70000}) {
        std::string text(n, 'x');
        EXPECT_EQ(frame_encode(text), head((uint32_t)n) + text) << n;
    }
    EXPECT_EQ(frame_encode(std::string(300, 'x')).substr(0, 4), std::string("\x00\x00\x01\x2c", 4));
}

TEST(VeknodeFrame, ReaderTakesWholeFramesAndRefusesLengthsPastTheBound)
{
    struct row {
        std::string input;
        std::vector<int> results; /* frame_read's answers in turn */
        std::vector<std::string> texts;
    } rows[] = {
        {head(2) + "{}" + head(0), {1, 1, 0}, {"{}", ""}},
        {head(10) + "{\"ty", {0}, {}},                        /* the peer closed inside the text */
        {std::string("\x00\x01", 2), {0}, {}},                /* inside the length */
        {head(0xffffffffu) + "{}", {-1}, {}},                 /* would wrap length + 1 to 0 */
        {head(kMaxFrame + 1) + "{}", {-1}, {}},
    };
    for (const row &r : rows) {
        bytes b{r.input};
        std::string text;
        size_t k = 0;
        for (int expected : r.results) {
            ASSERT_EQ(frame_read(bytes::read, &b, text), expected) << k;
            if (expected == 1) {
                EXPECT_EQ(text, r.texts[k++]);
            }
        }
        if (r.results.back() == -1) {
            EXPECT_EQ(b.pos, 4u) << "nothing is read past a refused length";
        }
    }
}

TEST(VeknodeFrame, OutputLinesLoseTheirEndsAndAreCutAtTheBound)
{
    bytes b{"first\nsecond\r\n\n" + std::string(kMaxLine + 10, 'y') + "\nlast"};
    std::vector<std::string> lines;
    std::string line;
    while (line_read(bytes::next, &b, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].size(), (size_t)kMaxLine);
    EXPECT_EQ(lines[4], std::string(10, 'y'));
    EXPECT_EQ(lines[5], "last");
}

}
