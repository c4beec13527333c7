/* The compressed text form of patcher JSON, base64 through OpenSSL's BIO
 * filters, and MD5 through its digest interface. libcrypto is bound and
 * initialised at the first base64 or digest call (kernel/sharedlib.h), not
 * linked: its relocations cost every start-up more than a millisecond.
 *
 * The compressed form ("headless") is the decimal byte length of the JSON,
 * a ".", then the base64 of its gzip stream. The marked block puts it
 * between the begin and end markers, cut into lines of 72 characters.
 * Invariant: decoding trusts nothing it reads. The length prefix must match
 * what inflating yields, inflating stops at that length (and at
 * COMPRESSION_MAX_EXPANDED), and base64 is checked character by character
 * before OpenSSL sees it, so no input makes the decoder allocate without
 * bound, read outside the text or report garbage as success.
 */
#include "kernel/compression.h"
#include "kernel/binbuf.h"
#include "kernel/post.h"
#include "kernel/sharedlib.h"
#include "kernel/sysmem.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

#define VEK_CRYPTO_FUNCTIONS(X)                                                                                   \
    X(OPENSSL_init_crypto) X(BIO_new) X(BIO_new_mem_buf) X(BIO_f_base64) X(BIO_s_mem) X(BIO_set_flags)             \
    X(BIO_push) X(BIO_read) X(BIO_write) X(BIO_ctrl) X(BIO_free) X(BIO_free_all) X(EVP_md5) X(EVP_MD_CTX_new)     \
    X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex)
VEK_SHAREDLIB_TABLE(cryptolib, VEK_CRYPTO_FUNCTIONS)

/* The crypto library, bound and initialised once; null (said once) when it
 * is missing, and every base64 and digest call then fails. */
const cryptolib *crypto()
{
    static std::once_flag once;
    static cryptolib lib;
    static bool ok = false;
    std::call_once(once, [] {
        std::string why;
        ok = cryptolib_bind("libcrypto.so.3", lib, why);
        if (ok && lib.OPENSSL_init_crypto(0, nullptr) != 1) {
            ok = false;
            why = "libcrypto.so.3 did not initialise";
        }
        if (!ok)
            error("base64 and MD5 are not available: %s", why.c_str());
    });
    return ok ? &lib : nullptr;
}

const long kLineLength = 72;
const size_t kBeginLen = sizeof(COMPRESSION_BEGIN_MARKER) - 1;
const size_t kEndLen = sizeof(COMPRESSION_END_MARKER) - 1;

bool gzip(const char *data, size_t n, std::string &out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, (uLong)n) + 32);
    z.next_in = (Bytef *)data;
    z.avail_in = (uInt)n;
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

/* Inflates a whole gzip stream that must give exactly `expect` bytes. */
bool gunzip(const unsigned char *data, size_t n, size_t expect, std::string &out)
{
    /* deflate cannot expand more than about 1032 to 1; a larger claim is a lie */
    if (n > 0xffffffffu || expect > n * 1032 + 1024)
        return false;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    try {
        out.resize(expect + 1); /* one spare byte reveals a stream longer than announced */
    } catch (const std::bad_alloc &) {
        inflateEnd(&z);
        return false;
    }
    z.next_in = (Bytef *)data;
    z.avail_in = (uInt)n;
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    int r = inflate(&z, Z_FINISH);
    size_t got = z.total_out;
    bool consumed = z.avail_in == 0;
    inflateEnd(&z);
    if (r != Z_STREAM_END || got != expect || !consumed)
        return false;
    out.resize(expect);
    return true;
}

bool b64_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

/* Strict base64: a multiple of four characters of the alphabet, "=" only
 * as one or two final padding characters. */
bool b64_valid(const char *t, size_t n)
{
    if (n == 0 || n % 4)
        return false;
    size_t pad = 0;
    if (t[n - 1] == '=')
        pad = (t[n - 2] == '=') ? 2 : 1;
    for (size_t i = 0; i < n - pad; i++)
        if (!b64_char((unsigned char)t[i]))
            return false;
    return true;
}

bool b64_encode(const unsigned char *data, size_t n, std::string &out)
{
    const cryptolib *c = crypto();
    if (!c)
        return false;
    BIO *b64 = c->BIO_new(c->BIO_f_base64());
    BIO *mem = c->BIO_new(c->BIO_s_mem());
    if (!b64 || !mem) {
        c->BIO_free(b64);
        c->BIO_free(mem);
        return false;
    }
    c->BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO *chain = c->BIO_push(b64, mem);
    bool ok = true;
    size_t done = 0;
    while (ok && done < n) {
        int part = (int)std::min<size_t>(n - done, 1 << 30);
        ok = c->BIO_write(chain, data + done, part) == part;
        done += (size_t)part;
    }
    ok = ok && c->BIO_ctrl(chain, BIO_CTRL_FLUSH, 0, nullptr) == 1; /* BIO_flush */
    if (ok) {
        char *p = nullptr;
        long len = c->BIO_ctrl(mem, BIO_CTRL_INFO, 0, &p); /* BIO_get_mem_data */
        out.assign(p ? p : "", p ? (size_t)len : 0);
    }
    c->BIO_free_all(chain);
    return ok;
}

/* Decodes checked base64 (final padding may be left out); the result
 * length must be what the text implies. */
bool b64_decode(const char *t, size_t n, std::string &out)
{
    std::string padded;
    if (n % 4 == 2 || n % 4 == 3) {
        padded.assign(t, n);
        padded.append(4 - n % 4, '=');
        t = padded.data();
        n = padded.size();
    }
    if (!b64_valid(t, n) || n > 0x7fffffff)
        return false;
    const cryptolib *c = crypto();
    if (!c)
        return false;
    size_t expect = n / 4 * 3 - (t[n - 1] == '=') - (t[n - 2] == '=');
    BIO *mem = c->BIO_new_mem_buf(t, (int)n);
    BIO *b64 = c->BIO_new(c->BIO_f_base64());
    if (!mem || !b64) {
        c->BIO_free(mem);
        c->BIO_free(b64);
        return false;
    }
    c->BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO *chain = c->BIO_push(b64, mem);
    bool ok = true;
    try {
        out.resize(expect);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    size_t got = 0;
    while (ok && got < expect) {
        int r = c->BIO_read(chain, &out[got], (int)std::min<size_t>(expect - got, 1 << 30));
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    c->BIO_free_all(chain);
    return ok && got == expect;
}

/* "<length>.<base64>" with blanks and line ends anywhere ignored. */
bool decode_body(const char *t, size_t n, std::string &json)
{
    std::string packed;
    packed.reserve(n);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)t[i];
        if (c == ' ' || (c >= 9 && c <= 13))
            continue;
        packed.push_back((char)c);
    }
    size_t i = 0, expect = 0;
    while (i < packed.size() && packed[i] >= '0' && packed[i] <= '9') {
        expect = expect * 10 + (size_t)(packed[i] - '0');
        if (expect > (size_t)COMPRESSION_MAX_EXPANDED)
            return false;
        i++;
    }
    if (i == 0 || i >= packed.size() || packed[i] != '.')
        return false;
    std::string gz;
    if (!b64_decode(packed.data() + i + 1, packed.size() - i - 1, gz))
        return false;
    return gunzip((const unsigned char *)gz.data(), gz.size(), expect, json);
}

bool encode_body(const char *json, size_t n, bool lines, std::string &out)
{
    std::string gz, b64;
    if (!gzip(json, n, gz) || !b64_encode((const unsigned char *)gz.data(), gz.size(), b64))
        return false;
    std::string body = std::to_string(n) + "." + b64;
    if (!lines) {
        out.swap(body);
        return true;
    }
    out.clear();
    out.reserve(body.size() + body.size() / kLineLength + 2);
    for (size_t i = 0; i < body.size(); i += kLineLength) {
        out.append(body, i, kLineLength);
        out += '\n';
    }
    return true;
}

/* Fills the caller's handle, or a new one when it passes none. */
bool to_outhandle(const std::string &s, t_handle *out)
{
    t_handle h = *out ? *out : sysmem_newhandle(0);
    if (!h || !vek_text_tohandle(s, h)) {
        if (h && h != *out)
            sysmem_freehandle(h);
        return false;
    }
    *out = h;
    return true;
}

const char *find(const char *hay, size_t n, const char *needle, size_t m)
{
    if (m > n)
        return nullptr;
    const char *end = hay + n - m;
    for (const char *p = hay; p <= end; p++) {
        p = (const char *)std::memchr(p, needle[0], (size_t)(end - p) + 1);
        if (!p)
            return nullptr;
        if (!std::memcmp(p, needle, m))
            return p;
    }
    return nullptr;
}

/* The text between the first begin marker and the end marker after it. */
bool find_block(const char *text, long length, const char **body, size_t *bodylen)
{
    if (!text || length <= 0)
        return false;
    const char *b = find(text, (size_t)length, COMPRESSION_BEGIN_MARKER, kBeginLen);
    if (!b)
        return false;
    const char *start = b + kBeginLen;
    const char *e = find(start, (size_t)(text + length - start), COMPRESSION_END_MARKER, kEndLen);
    if (!e)
        return false;
    *body = start;
    *bodylen = (size_t)(e - start);
    return true;
}

} // namespace

extern "C" t_vek_err compression_compressjson(const char *json, long length, t_handle out)
{
    if (!json || !out || length < 0)
        return VEK_ERR_INVALID_PTR;
    std::string body;
    try {
        if (!encode_body(json, (size_t)length, true, body))
            return VEK_ERR_GENERIC;
        std::string block = COMPRESSION_BEGIN_MARKER "\n" + body + COMPRESSION_END_MARKER "\n";
        return vek_text_tohandle(block, out) ? 0 : VEK_ERR_OUT_OF_MEMORY;
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
}

extern "C" t_vek_err compression_decompressjson(const char *text, long length, t_handle out)
{
    if (!out)
        return VEK_ERR_INVALID_PTR;
    const char *body;
    size_t n;
    std::string json;
    try {
        if (!find_block(text, length, &body, &n) || !decode_body(body, n, json))
            return VEK_ERR_GENERIC;
    } catch (const std::bad_alloc &) {
        return VEK_ERR_GENERIC;
    }
    return vek_text_tohandle(json, out) ? 0 : VEK_ERR_GENERIC;
}

extern "C" long compression_istextcompressedjson(const char *text, long length)
{
    const char *body;
    size_t n;
    return find_block(text, length, &body, &n) ? 1 : 0;
}

extern "C" t_vek_err compression_compressjson_headless(const char *json, long length, t_handle *out)
{
    if (!json || !out || length < 0)
        return VEK_ERR_INVALID_PTR;
    std::string body;
    try {
        if (!encode_body(json, (size_t)length, false, body))
            return VEK_ERR_GENERIC;
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    return to_outhandle(body, out) ? 0 : VEK_ERR_OUT_OF_MEMORY;
}

extern "C" t_vek_err compression_decompressjson_headless(const char *text, long length, t_handle *out)
{
    if (!text || !out || length <= 0)
        return VEK_ERR_GENERIC;
    std::string json;
    try {
        if (!decode_body(text, (size_t)length, json))
            return VEK_ERR_GENERIC;
    } catch (const std::bad_alloc &) {
        return VEK_ERR_GENERIC;
    }
    return to_outhandle(json, out) ? 0 : VEK_ERR_GENERIC;
}

/* ---- base64 ---- */

extern "C" void b64_init(void) { crypto(); }

extern "C" t_vek_err b64_encode_nonl(const unsigned char *data, long count, char **text, long *size)
{
    if (!text || !size || count < 0 || (!data && count > 0))
        return VEK_ERR_INVALID_PTR;
    b64_init();
    std::string s;
    try {
        if (count > 0 && !b64_encode(data, (size_t)count, s))
            return VEK_ERR_GENERIC;
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    char *block = (char *)sysmem_newptr((long)s.size() + 1);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(block, s.data(), s.size());
    block[s.size()] = 0;
    *text = block;
    *size = (long)s.size() + 1;
    return 0;
}

extern "C" t_vek_err b64_unencode_nonl(const char *text, long length, unsigned char **data, long *size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!data || !size || !text || length <= 0)
        return VEK_ERR_OUT_OF_MEMORY;
    b64_init();
    std::string bytes;
    bool ok;
    try {
        ok = b64_decode(text, (size_t)length, bytes);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (!ok) { /* not base64: nothing to free */
        *size = -1;
        return 0;
    }
    unsigned char *block = (unsigned char *)sysmem_newptr(bytes.empty() ? 1 : (long)bytes.size());
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(block, bytes.data(), bytes.size());
    *data = block;
    *size = (long)bytes.size();
    return 0;
}

/* ---- MD5, from the crypto library ---- */

static_assert(sizeof(vek_md5) == 88, "the digest record keeps its size");

extern "C" void md5_init(vek_md5 *ctx)
{
    if (!ctx)
        return;
    std::memset(ctx, 0, sizeof *ctx);
    const cryptolib *c = crypto();
    if (!c)
        return;
    EVP_MD_CTX *digest = c->EVP_MD_CTX_new();
    if (digest && c->EVP_DigestInit_ex(digest, c->EVP_md5(), nullptr) == 1)
        ctx->digest = digest;
    else
        c->EVP_MD_CTX_free(digest);
}

extern "C" void md5_update(vek_md5 *ctx, const void *data, long length)
{
    if (!ctx || !ctx->digest || !data || length <= 0)
        return;
    crypto()->EVP_DigestUpdate((EVP_MD_CTX *)ctx->digest, data, (size_t)length); /* a digest means a bound library */
}

extern "C" void md5_final(vek_md5 *ctx, unsigned char digest[16])
{
    if (!ctx || !digest)
        return;
    unsigned int n = 0;
    EVP_MD_CTX *running = (EVP_MD_CTX *)ctx->digest;
    if (!running || crypto()->EVP_DigestFinal_ex(running, digest, &n) != 1 || n != 16)
        std::memset(digest, 0, 16);
    if (running)
        crypto()->EVP_MD_CTX_free(running);
    std::memset(ctx, 0, sizeof *ctx);
}

extern "C" void md5_string(const void *data, long length, char hex[33])
{
    if (!hex)
        return;
    vek_md5 ctx;
    unsigned char d[16];
    md5_init(&ctx);
    md5_update(&ctx, data, length);
    md5_final(&ctx, d);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        hex[2 * i] = digits[d[i] >> 4];
        hex[2 * i + 1] = digits[d[i] & 15];
    }
    hex[32] = 0;
}
