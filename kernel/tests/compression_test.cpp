// The compressed patcher text (marked and headless), base64 and MD5.
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The length comes from the handle and not from a search for a zero, so the terminator stays in
// the string and callers can check for it.
std::string handle_text(t_handle h)
{
    return std::string(*h, (size_t)sysmem_handlesize(h));
}

std::string compress(const std::string &json)
{
    t_handle h = sysmem_newhandle(0);
    // The handle starts empty and is grown by the call. EXPECT is used because the ASSERT macros
    // return without a value and cannot stand in a function that returns a string.
    EXPECT_EQ(compression_compressjson(json.data(), (long)json.size(), h), 0);
    std::string s = handle_text(h);
    sysmem_freehandle(h);
    EXPECT_EQ(s.back(), '\0');
    s.pop_back();
    return s;
}

// 0 and the JSON, or the error code.
long decompress(const std::string &text, std::string *json)
{
    // The handle is freed on success and on failure alike, while the caller's string is written on
    // success only.
    t_handle h = sysmem_newhandle(0);
    long r = compression_decompressjson(text.data(), (long)text.size(), h);
    if (r == 0) {
        std::string s = handle_text(h);
        EXPECT_EQ(s.back(), '\0');
        s.pop_back();
        *json = s;
    }
    sysmem_freehandle(h);
    return r;
}

const std::string kJson = "{\"patcher\":{\"boxes\":[{\"box\":{\"id\":\"obj-1\",\"text\":\"metro 100\"}}]}}";

TEST(Compression, BlockHasMarkersAndShortLinesAndRoundTrips)
{
    // The 65 bytes repeated 2000 times give 130000, enough to make the body run over many lines.
    // The empty string in the loop below covers the other end.
    std::string big;
    for (int i = 0; i < 2000; i++)
        big += kJson;
    for (const std::string &json : {kJson, big, std::string()}) {
        std::string block = compress(json);
        EXPECT_EQ(block.rfind(COMPRESSION_BEGIN_MARKER "\n", 0), 0u);
        // The sizeof of a marker counts its terminating zero, which equals the length of the
        // marker plus one newline. The start and end positions below rest on the same equality.
        EXPECT_EQ(block.substr(block.size() - sizeof(COMPRESSION_END_MARKER)), COMPRESSION_END_MARKER "\n");
        size_t start = sizeof(COMPRESSION_BEGIN_MARKER);
        size_t endpos = block.size() - sizeof(COMPRESSION_END_MARKER);
        std::string body = block.substr(start, endpos - start);
        EXPECT_TRUE(body[0] >= '0' && body[0] <= '9');
        for (size_t at = 0, nl; at < body.size(); at = nl + 1) {
            nl = body.find('\n', at);
            // This must stop the test at once: npos + 1 wraps to 0, so going on would start the
            // walk again from the beginning and never end. It also requires a newline after the
            // last line of the body.
            ASSERT_NE(nl, std::string::npos);
            EXPECT_LE(nl - at, 72u);
        }
        EXPECT_TRUE(compression_istextcompressedjson(block.data(), (long)block.size()));
        std::string back;
        // The block is found inside surrounding text, so whatever comes before the begin marker or
        // after the end marker is ignored.
        ASSERT_EQ(decompress("some mail text\r\n" + block + "\r\nsignature", &back), 0);
        EXPECT_EQ(back, json);
    }
}

TEST(Compression, HeadlessFormIsTheBodyWithoutMarkers)
{
    // The headless calls create the handle themselves, so both start as null here and are freed by
    // the caller at the end.
    t_handle h = nullptr;
    ASSERT_EQ(compression_compressjson_headless(kJson.data(), (long)kJson.size(), &h), 0);
    // Building the string from the plain pointer stops at the first zero, so the terminator is not
    // carried into the body that is framed below.
    std::string body(*h);
    EXPECT_EQ(body.find('\n'), std::string::npos);
    EXPECT_TRUE(body[0] >= '0' && body[0] <= '9');
    t_handle out = nullptr;
    ASSERT_EQ(compression_decompressjson_headless(body.data(), (long)body.size(), &out), 0);
    EXPECT_STREQ(*out, kJson.c_str());
    // The body goes between the markers as one unbroken line, which shows that the reader does not
    // depend on the 72-character line breaks the writer makes.
    std::string framed = COMPRESSION_BEGIN_MARKER "\n" + body + "\n" COMPRESSION_END_MARKER;
    std::string back;
    ASSERT_EQ(decompress(framed, &back), 0);
    EXPECT_EQ(back, kJson);
    sysmem_freehandle(h);
    sysmem_freehandle(out);
}

TEST(Compression, InvalidBlocksAreRefused)
{
    std::string block = compress(kJson);
    size_t dot = block.find('.');
    std::string nodigits = block;
    // The digits between the begin marker's newline and the dot are the count. Cutting them leaves
    // the dot first, so the block has no count to check.
    nodigits.replace(sizeof(COMPRESSION_BEGIN_MARKER), dot - sizeof(COMPRESSION_BEGIN_MARKER), "");
    std::string wronglength = block;
    // An extra leading digit changes the count but keeps it a valid number, as 80 would turn into
    // 180, so only a comparison with the real data can catch it.
    wronglength.insert(sizeof(COMPRESSION_BEGIN_MARKER), "1");
    std::string huge = block;
    // Eleven nines in front push the count past what 32 bits can hold, so reading the digits must
    // not wrap round to a small number.
    huge.insert(sizeof(COMPRESSION_BEGIN_MARKER), "99999999999");
    std::string badchar = block;
    // The asterisk is outside the base64 alphabet, and five places past the dot it sits in the
    // coded data and not in the count.
    badchar[dot + 5] = '*';
    // Besides the altered blocks, the list has text without markers, a block with no end marker,
    // one with its last 5 bytes cut, markers in reverse order, and a count far larger than its
    // short payload.
    std::string cases[] = {
        "",
        "plain text",
        COMPRESSION_BEGIN_MARKER "\n12.AAAA\n",
        block.substr(0, block.size() - 5),
        nodigits,
        wronglength,
        huge,
        badchar,
        COMPRESSION_END_MARKER COMPRESSION_BEGIN_MARKER,
        COMPRESSION_BEGIN_MARKER "\n268435455.H4sIAAAAAAAAAwMAAAAAAAAAAAA=\n" COMPRESSION_END_MARKER,
    };
    for (const std::string &c : cases) {
        std::string json;
        EXPECT_EQ(decompress(c, &json), -1) << c;
    }
    EXPECT_FALSE(compression_istextcompressedjson("plain", 5));
    t_handle out = nullptr;
    EXPECT_NE(compression_decompressjson_headless("x", 1, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(Base64, EncodesWithoutLineBreaksAndDecodesStrictly)
{
    b64_init();
    struct Case {
        // The lengths cover each remainder of three: one byte left over ends in two padding signs,
        // two bytes in one, and full groups in none.
        const char *plain, *coded;
    } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto &c : cases) {
        char *text = nullptr;
        long size = 0;
        ASSERT_EQ(b64_encode_nonl((const unsigned char *)c.plain, (long)std::strlen(c.plain), &text, &size), 0);
        EXPECT_STREQ(text, c.coded);
        // The size from the encoder includes the terminator, so "Zg==" reports 5. The decoder
        // wants the text length alone, hence strlen here and size - 1 for the long input.
        EXPECT_EQ(size, (long)std::strlen(c.coded) + 1);
        unsigned char *data = nullptr;
        long n = 0;
        ASSERT_EQ(b64_unencode_nonl(text, (long)std::strlen(text), &data, &n), 0);
        EXPECT_EQ(std::string((char *)data, (size_t)n), c.plain);
        sysmem_freeptr(text);
        sysmem_freeptr(data);
    }
    std::string long_input(100000, '\x7f');
    char *text = nullptr;
    long size = 0;
    ASSERT_EQ(b64_encode_nonl((const unsigned char *)long_input.data(), (long)long_input.size(), &text, &size), 0);
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    unsigned char *data = nullptr;
    long n = 0;
    ASSERT_EQ(b64_unencode_nonl(text, size - 1, &data, &n), 0);
    EXPECT_EQ(std::string((char *)data, (size_t)n), long_input);
    sysmem_freeptr(text);
    sysmem_freeptr(data);

    for (const char *bad : {"Z", "Zg=a", "Z*==", "Zm9v\nYmFy", "====", "Zg==Zg=="}) {
        // The outputs are given false values first, so the null and the count of at most 0 checked
        // below must have been set by the call.
        data = (unsigned char *)1;
        n = 5;
        // Malformed text still returns 0. A caller has to look at the data pointer or the count to
        // learn that nothing was decoded.
        EXPECT_EQ(b64_unencode_nonl(bad, (long)std::strlen(bad), &data, &n), 0) << bad;
        EXPECT_LE(n, 0) << bad;
        EXPECT_EQ(data, nullptr) << bad;
    }
    ASSERT_EQ(b64_unencode_nonl("Zm8", 3, &data, &n), 0); /* padding may be left out */
    EXPECT_EQ(std::string((char *)data, (size_t)n), "fo");
    sysmem_freeptr(data);
    // Empty input is told apart from malformed text by its return value: an error code here, 0
    // there. The data pointer is null in both cases.
    EXPECT_EQ(b64_unencode_nonl("", 0, &data, &n), VEK_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(data, nullptr);
}

TEST(Md5, MatchesTheReferenceDigests)
{
    struct Case {
        std::string text;
        const char *hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto &c : cases) {
        char hex[33];
        md5_string(c.text.data(), (long)c.text.size(), hex);
        EXPECT_STREQ(hex, c.hex) << c.text;
    }
    // fed in uneven pieces the digest is the same
    std::string text(1000, 'x');
    vek_md5 ctx;
    md5_init(&ctx);
    // The steps are 1, 3, 7, 15 and so on up to 255, which sum to 502. The next would be 511, so
    // min cuts it to the remaining 498. Pieces of these sizes do not line up with MD5's 64-byte
    // blocks.
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 + 1)
        md5_update(&ctx, text.data() + at, (long)std::min(step, text.size() - at));
    unsigned char d[16];
    md5_final(&ctx, d);
    char whole[33];
    md5_string(text.data(), (long)text.size(), whole);
    char pieces[33];
    // Each pass writes two digits and a zero that the next pass overwrites. The last starts at 30
    // and puts its zero at index 32, the end of the array.
    for (int i = 0; i < 16; i++)
        snprintf(pieces + 2 * i, 3, "%02x", d[i]);
    EXPECT_STREQ(pieces, whole);
    // a finished record runs no digest: a second final gives zeros
    md5_final(&ctx, d);
    // The length is given explicitly because a string built from zero bytes alone would come out
    // empty.
    EXPECT_EQ(std::string((char *)d, 16), std::string(16, '\0'));
}

} // namespace
