/* The system clipboard calls over the installed backend (systemclip.h).
 *
 * The in-process backend keeps one text and counts its puts, so its change
 * count differs exactly when the text may have. Answers are read from the
 * backend at every call: the clipboard can change under any other program,
 * and callers that want to skip the read cache on the change count. A
 * clipboard without text answers -1 to a read, as one without a handle. */
#include "patcher/clipboard/systemclip.h"

#include <cstring>
#include <string>

namespace {

std::string s_text;
bool s_hastext;
long s_changes;
void *s_context;

char *memory_gettext(long *length)
{
    if (!s_hastext)
        return nullptr;
    char *out = (char *)sysmem_newptr((long)s_text.size() + 1);
    if (!out)
        return nullptr;
    std::memcpy(out, s_text.data(), s_text.size());
    out[s_text.size()] = 0;
    *length = (long)s_text.size();
    return out;
}

void memory_puttext(const char *text, long length)
{
    s_text.assign(text, (size_t)length);
    s_hastext = true;
}

long memory_getimage(t_jsurface **) { return -1; }
long memory_changenumber() { return 0; }

const systemclip_backend s_memory = {memory_gettext, memory_puttext, memory_getimage, memory_changenumber};
const systemclip_backend *s_backend = &s_memory;

} // namespace

VEK_BEGIN_C

void systemclip_setbackend(const systemclip_backend *backend)
{
    s_backend = backend ? backend : &s_memory;
    s_changes++;
}

void systemclip_beginpatchercontext(void *patcher) { s_context = patcher; }
void systemclip_endpatchercontext(void *) { s_context = nullptr; }
void *systemclip_getpatchercontext(void) { return s_context; }

long systemclip_gettext(long *length, t_handle handle)
{
    long n = 0;
    char *text = s_backend->gettext(&n);
    if (!text)
        n = 0;
    if (length)
        *length = n;
    long result = -1;
    if (text && handle && sysmem_resizehandle(handle, n + 1) == VEK_ERR_NONE) {
        if (n)
            std::memcpy(*handle, text, (size_t)n);
        (*handle)[n] = 0;
        result = 0;
    }
    sysmem_freeptr(text);
    return result;
}

long systemclip_puttext(const char *text, long length)
{
    if (!text || length < 0)
        text = "", length = 0;
    s_backend->puttext(text, length);
    s_changes++;
    return 0;
}

long systemclip_puttext_open(const char *text, long length) { return systemclip_puttext(text, length); }

long systemclip_clear(void) { return -1; }

long systemclip_getimage(t_jsurface **surface)
{
    if (surface)
        *surface = nullptr;
    return s_backend->getimage(surface);
}

long systemclip_changenumber(void) { return s_changes + s_backend->changenumber(); }

long systemclip_privatechangenumber(void) { return systemclip_changenumber(); }

VEK_END_C
