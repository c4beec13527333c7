/* How text gets into and out of a text editor window: setting it with its
 * encoding, opening a text file or an old binary message file, showing a
 * message buffer, saving (the owner may veto or save itself), and the
 * syntax that follows the owner or the file's suffix.
 *
 * Text from outside is checked before it replaces anything: bytes the
 * kernel calls binary, and text that claims UTF-8 but is not, are refused
 * with the old text kept. A save is one atomic write with LF line ends, so
 * a failed one leaves the old file whole. */
#include "editors/jed/jed_private.h"
#include "editors/code/JedFrameComponent.h"
#include "environment/filedialogs.h"
#include "kernel/binbuf.h"
#include "kernel/charset.h"
#include "kernel/external.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/path.h"
#include "kernel/text.h"
#include "ui/windows/jwind.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// These are compared with the file types the path calls give: kOldBinary sends a file through
// binbuf_read, and kText, like type 0, lets a converted file keep its name.
const t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');
const t_fourcc kOldBinary = VEK_FOURCC('v', 'e', 'k', 'b');

struct suffixrow {
    const char *suffix, *syntax;
};
// The match is on interned symbols, so case counts: "notes.js" finds ".js", while "notes.JS" finds
// no row.
const suffixrow s_suffixes[] = {
    {".cp", ".cpp"}, {".cpp", ".cpp"}, {".js", ".js"}, {".lua", ".lua"}, {".oruexpr", ".oruexpr"},
};
bool s_suffixes_ready = false;

/* The suffix of a file name, from its last dot ("" when none). */
symbol *suffix_of(const char *name)
{
    // The dot is looked for after the last slash, so one in a folder name does not count:
    // "my.dir/notes" gives "" and "a/b.tar.gz" gives ".gz".
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(slash ? slash : name, '.');
    return gensym(dot ? dot : "");
}

/* Every line end, CR LF, CR or LF, as one LF. */
std::string with_lf(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p == '\r') {
            out.push_back('\n');
            // CR LF is one line end, so its LF is skipped: "a\r\nb\rc" becomes "a\nb\nc". After a
            // CR at the very end, p[1] is the closing NUL, still inside the string.
            if (p[1] == '\n')
                ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

std::string native_path(const char *name, short path)
{
    // An empty result means the path could not be resolved; callers test for it before they read
    // or write.
    char native[VEK_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, name, native) != 0)
        return std::string();
    return native;
}

bool read_file(const std::string &native, std::string &out)
{
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    // An empty file inserts nothing, which sets the fail bit on s but not the bad bit on in, so it
    // still counts as read.
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

/* An old binary message file may keep its name only where saving it as
 * text could not overwrite it with another kind of file. */
bool keeps_name(const char *name)
{
    t_fourcc type = path_typeofname(name);
    return !*suffix_of(name)->name || type == kText || type == 0;
}

/* Rebuilds the editor's colouring when the syntax has changed. */
void follow_syntax(t_jed *x)
{
    // Symbols are interned, so comparing pointers is enough, and the editor is rebuilt only for a
    // real change.
    symbol *now = jed_getsyntax(x);
    if (now == x->syntax)
        return;
    x->syntax = now;
    jed_reconstructeditor(x);
}

} // namespace

symbol *jed_getsyntax(t_jed *x)
{
    symbol *s = nullptr;
    if (x->owner && zgetfn(x->owner, VEK_SYM("getsyntax"))) {
        // s stays null when the owner gives no answer, and then the file's suffix decides.
        object_method(x->owner, VEK_SYM("getsyntax"), &s, x);
        if (s)
            return s;
    }
    if (!x->filename || !*x->filename->name || !s_suffixes_ready)
        return VEK_SYM("");
    symbol *suffix = suffix_of(x->filename->name);
    for (const suffixrow &r : s_suffixes)
        if (gensym(r.suffix) == suffix)
            return gensym(r.syntax);
    return VEK_SYM("");
}

void jed_syntax_init(void) { s_suffixes_ready = true; }

VEK_BEGIN_C

long jed_settextwithlength(t_jed *x, const char *text, long length, symbol *encoding)
{
    if (!x || !text || !x->content)
        return -1;
    // An empty text is measured too, so it must still end in a NUL; std::string::data() in
    // jed_openfile provides one.
    long n = length > 0 ? length : (long)std::strlen(text);
    if (charset_whichencoding(text, n, nullptr) == VEK_SYM("binary")) {
        object_error(x->owner, "invalid text data, could not display in editor window");
        return -1;
    }
    // The lone Latin-1 byte e9 in "caf\xe9" is not valid UTF-8, so the text is taken as macroman.
    if (!encoding)
        encoding = charset_isvalidutf8(text, n, nullptr) ? VEK_SYM("utf-8") : VEK_SYM("macroman");
    char *converted = nullptr;
    if (encoding != VEK_SYM("utf-8")) {
        long out = 0;
        t_vek_err err = charset_convert(encoding, text, n, VEK_SYM("utf-8"), &converted, &out);
        if (err != VEK_ERR_NONE || !converted)
            return err ? err : -1;
        text = converted;
        n = out;
    }
    // This catches a caller that names "utf-8" for bytes that are not: the binary check lets them
    // pass and no conversion looks at them.
    if (!charset_isvalidutf8(text, n, nullptr)) {
        object_error(x->owner, "invalid text data, could not display in editor window");
        sysmem_freeptr(converted);
        return -1;
    }
    // juce::String copies the bytes, so the converted block can be freed right after; text may
    // point into it until then.
    jed_resettext(x, juce::String::fromUTF8(text, (int)n));
    sysmem_freeptr(converted);
    return 0;
}

long jed_openfile(const char *name, short path)
{
    if (!name)
        return -1;
    // Starts zeroed, so a type that is not filled in reads as 0 and the file is taken as plain
    // text.
    t_fileinfo info = {};
    path_extendedfileinfo(name, path, &info, nullptr, 0, 1);
    std::string text;
    std::string native = native_path(name, path);
    if (info.type == kOldBinary) {
        binbuf *b = binbuf_new();
        t_vek_err err = b ? binbuf_read(b, name, path, 1) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
        if (err != VEK_ERR_NONE) {
            error("%s: read failed error %d", name, (int)err);
            if (b)
                object_free(b);
            return -1;
        }
        t_handle h = sysmem_newhandle(0);
        long size = 0;
        if (!h || binbuf_totext(b, h, &size) != VEK_ERR_NONE) {
            binbuf_clear(b);
            error("jed_openfile: binbuf_totext ran out of memory!");
            if (h)
                sysmem_freehandle(h);
            object_free(b);
            return -1;
        }
        // The text is copied out, so the handle and the binbuf can go at once.
        text.assign(*h, (size_t)size);
        sysmem_freehandle(h);
        object_free(b);
    } else if (native.empty() || !read_file(native, text)) {
        error("%s: can't open, error %d", name, errno);
        return -1;
    }
    // Made only after the file was read, so a read error leaves no window, and made hidden, so a
    // refused text can free it unseen.
    t_jed *x = jed_new(nullptr, 1);
    if (!x)
        return -1;
    // The name comes before follow_syntax, which reads its suffix, and the text last, so it is
    // loaded into the editor already built for that syntax.
    if (info.type != kOldBinary || keeps_name(name)) {
        jed_filename_set(x, name, path);
    } else {
        object_attr_setsym(x, VEK_SYM("title"), gensym(jwind_nextuntitled()));
    }
    follow_syntax(x);
    long result = jed_settextwithlength(x, text.data(), (long)text.size(), nullptr);
    if (result != 0) {
        object_free(x);
        return result;
    }
    // This may free x, when the file goes to the external editor or the user cancels, so x must
    // not be used afterwards.
    jed_openwindow(x);
    return 0;
}

void jed_binbuf(void *b)
{
    t_handle h = b ? sysmem_newhandle(0) : nullptr;
    long size = 0;
    if (!h || binbuf_totext((binbuf *)b, h, &size) != VEK_ERR_NONE) {
        if (b)
            binbuf_clear((binbuf *)b);
        error("jed_binbuf: binbuf_totext ran out of memory!");
        if (h)
            sysmem_freehandle(h);
        return;
    }
    // Bit 0 of the flags is clear, so this window is not hidden, and it does not pass through
    // jed_openwindow's choice of editor.
    if (t_jed *x = jed_new(nullptr, 0))
        jed_settextwithlength(x, *h, size, VEK_SYM("utf-8"));
    sysmem_freehandle(h);
}

void jed_open(void)
{
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, 1, &count);
    dialog_setkey(VEK_FOURCC('o', 't', 'x', 't'));
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    if (open_dialog(name, &path, &type, types, count) == 0)
        jed_openfile(name, path);
}

long jed_saveto(t_jed *x, const char *name, short path)
{
    if (!x || !name)
        return -1;
    char *text = nullptr;
    if (jed_gettext(x, &text) != 0) {
        error("%s: error allocating memory to write file", name);
        return -1;
    }
    long length = (long)std::strlen(text);
    long result = 0;
    t_handle h = sysmem_newhandle(length + 1);
    if (h)
        std::memcpy(*h, text, (size_t)length + 1);
    // The owner is asked first whether it allows the save, then whether it does the save itself; a
    // nonzero "edsave" ends it there, and 0 goes on to the file. An owner without these methods
    // neither vetoes nor saves.
    if (x->owner && zgetfn(x->owner, VEK_SYM("edcansave")) &&
        !object_method(x->owner, VEK_SYM("edcansave"), h, (void *)(t_ptr_int)length, (void *)name,
                       (void *)(t_ptr_int)path)) {
        result = -1;
    } else if (x->owner && zgetfn(x->owner, VEK_SYM("edsave")) &&
               object_method(x->owner, VEK_SYM("edsave"), h, (void *)(t_ptr_int)length, (void *)name,
                             (void *)(t_ptr_int)path)) {
        result = 0;
    } else {
        std::string native = native_path(name, path);
        // Only the file gets LF ends; the owner's handle and the editor keep the ends the text
        // has.
        std::string lf = with_lf(text);
        int err = native.empty() ? ENOENT : atomicfile_write(native.c_str(), lf.data(), lf.size());
        if (native.empty()) {
            error("%s: error %d creating file", name, -1);
            result = -1;
        } else if (err != 0) {
            error("%s: error %d writing file", name, err);
            result = err;
        }
    }
    if (h)
        sysmem_freehandle(h);
    sysmem_freeptr(text);
    // Setting a title can bring back the place remembered under it, so the present place is stored
    // under the new name first. Name and title change even when the save was vetoed or failed.
    jed_savelocation(x, gensym(name));
    jed_filename_set(x, name, path);
    // After a failure "dirty" stays as it was and the owner hears no "eddidsave".
    if (result == 0) {
        jed_setsavepoint(x);
        if (x->owner && zgetfn(x->owner, VEK_SYM("eddidsave")))
            object_method(x->owner, VEK_SYM("eddidsave"), (void *)name, (void *)(t_ptr_int)path);
    }
    follow_syntax(x);
    return result;
}

VEK_END_C

void jed_filename_set(t_jed *x, const char *name, short path)
{
    x->filename = gensym(name);
    x->path = path;
    // Set through the attribute, not the field, so that its setter runs.
    object_attr_setsym(x, VEK_SYM("title"), x->filename);
}
