/* Writing an XML tree document as XML text, to a file or a buffer, in the
 * plain layout (every element and text line on a line of its own) or the
 * reference layout (inline tags and running text kept on one line).
 *
 * The subtree is walked with a stack of open elements, never by recursion,
 * so any depth the reader accepts can be written. Every piece of output
 * goes through the owner document's converter when it has one; a piece
 * that cannot be converted or written is left out and the write answers
 * -1, so a failure is never reported as success. */
#include "browser/xmltree/xmltree.h"
#include "browser/xmltree/xmltree_private.h"
#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/charset.h"
#include "kernel/files/path.h"
#include "kernel/files/fileops.h"
#include "kernel/linklist.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/stringobj.h"
#include "kernel/symbol.h"
#include "kernel/sysfile.h"
#include "kernel/sysmem.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Used both as the type offered in the save dialog and as the type given to the new file.
const t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* Where output goes: a file (buffered here) or a string. */
struct sink {
    // Either file or text is set. With text set, bytes go straight to that string; otherwise they
    // collect in pending until a flush.
    _filestruct *file = nullptr;
    std::string *text = nullptr;
    // Borrowed: the sink uses the converter but leaves freeing it to whoever created it.
    object *converter = nullptr;
    std::string pending;
    // Sticky: once a piece fails it stays true, so writing can go on and the result is still
    // reported at the end.
    bool failed = false;

    // Must be called once more after the last put, since up to 65535 bytes can still wait in
    // pending. A short write counts as a failure just like an error code, and pending is emptied
    // either way, so the same bytes are not sent twice.
    void flush()
    {
        if (!file || pending.empty())
            return;
        long count = (long)pending.size();
        if (sysfile_write(file, &count, pending.data()) != 0 || count != (long)pending.size())
            failed = true;
        pending.clear();
    }
    // Each call is converted by itself, so a multi-byte character has to lie within a single call.
    // Callers therefore build a whole tag or line first and put it once.
    void put(const char *bytes, long length)
    {
        if (length <= 0)
            return;
        if (converter) {
            char *out = nullptr;
            long outlen = 0;
            if (charset_convert_with(converter, bytes, length, &out, &outlen) != 0 || !out) {
                failed = true;
                // The converter may have set out before it reported an error, so it is released on
                // this path too.
                sysmem_freeptr(out);
                return;
            }
            append(out, outlen);
            sysmem_freeptr(out);
            return;
        }
        append(bytes, length);
    }
    void put(const std::string &s) { put(s.data(), (long)s.size()); }
    void append(const char *bytes, long length)
    {
        std::string &to = text ? *text : pending;
        to.append(bytes, (size_t)length);
        if (!text && pending.size() >= 65536)
            flush();
    }
};

// A negative depth is taken as 0; cast to size_t unclamped, it would ask for an enormous string.
std::string tabs(long depth) { return std::string((size_t)(depth > 0 ? depth : 0), '\t'); }

/* text with & < > " replaced by entities */
std::string escaped(const char *text, long length)
{
    // n goes in as the source length and comes back as the converted length. A null result means
    // the source is used as it stands.
    long n = length;
    char *converted = xmltree_convert_entities(text, &n);
    std::string out = converted ? std::string(converted, (size_t)n) : std::string(text, (size_t)length);
    sysmem_freeptr(converted);
    return out;
}

bool is_text(t_xmltree_node *n) { return n->nodetype == VEK_SYM("text"); }

// The cast holds only for character nodes (text, cdata, comment), so callers check the node type
// first. Missing data reads as an empty string of length 0, which spares callers a null test.
const char *chardata(t_xmltree_node *n, long *length)
{
    auto *c = (t_xmltree_charnode *)n;
    *length = c->chardata ? (long)c->length : 0;
    return c->chardata ? c->chardata : "";
}

bool has_content(t_xmltree_node *n)
{
    long length;
    const char *d = chardata(n, &length);
    for (long i = 0; i < length; i++)
        if (!is_blank(d[i]))
            return true;
    return false;
}

// Trims each line and drops blank ones. With depth 1, the data "  a\n\n  b " gives "\ta\n\tb\n" in
// the plain layout and "a b" in the reference layout. There the outer blanks are lost, so
// before_child has to supply the space between this text and its neighbours.
void write_text(sink &out, t_xmltree_node *n, long depth, bool refpage)
{
    long length;
    const char *d = chardata(n, &length);
    long i = 0;
    while (i < length && is_blank(d[i]))
        i++;
    while (i < length) {
        long end = i;
        while (end < length && d[end] != '\n' && d[end] != '\r')
            end++;
        long stop = end;
        while (stop > i && is_blank(d[stop - 1]))
            stop--;
        std::string line = refpage ? std::string() : tabs(depth);
        line += escaped(d + i, stop - i);
        out.put(line);
        i = end;
        // Skips the line end together with any blank lines and the next line's indentation, so one
        // separator stands for the whole run, and none is written after the last line.
        while (i < length && is_blank(d[i]))
            i++;
        if (i < length)
            out.put(refpage ? " " : "\n", 1);
    }
    // Text made only of blanks has written nothing so far and must not leave an empty line behind.
    if (!refpage && has_content(n))
        out.put("\n", 1);
}

/* The start tag, or an empty tag; inline tags get no indentation or line end. */
void write_start(sink &out, t_xmltree_node *n, long depth, bool inl)
{
    std::string tag = inl ? std::string() : tabs(depth);
    tag += '<';
    tag += n->nodename->name;
    if (n->attributes) {
        long count = (long)linklist_getsize(n->attributes);
        for (long i = 0; i < count; i++) {
            auto *a = (t_xmltree_node *)linklist_getindex(n->attributes, i);
            // The value is rendered to text first and escaped afterwards, so a double quote in it
            // becomes an entity and cannot end the attribute early.
            std::string value = xmltree_valuetext(a);
            tag += ' ';
            tag += a->nodename->name;
            tag += "=\"" + escaped(value.data(), (long)value.size()) + '"';
        }
    }
    // This test has to agree with the one in write_subtree that pushes a frame: a tag left open
    // here gets its end tag only when that frame is popped.
    tag += xmltree_node_haschildnodes(n) ? ">" : " />";
    if (!inl)
        tag += '\n';
    out.put(tag);
}

/* A node that is not an element, whole. */
bool write_leaf(sink &out, t_xmltree_node *n, long depth, bool refpage)
{
    long length;
    if (is_text(n)) {
        write_text(out, n, depth, refpage);
    } else if (n->nodetype == VEK_SYM("cdata") || n->nodetype == VEK_SYM("comment")) {
        bool cdata = n->nodetype == VEK_SYM("cdata");
        const char *d = chardata(n, &length);
        // The data goes out unescaped, because XML does not recognise entities inside CDATA
        // sections and comments; escaping would change the content when it is read back.
        out.put(tabs(depth) + (cdata ? "<![CDATA[" : "<!--") + std::string(d, (size_t)length) +
                (cdata ? "]]>\n" : "-->\n"));
    } else {
        // Nothing has been written at this point, so the caller can go on to treat the node as an
        // element.
        return false;
    }
    return true;
}

// How a child takes part in line layout. BLOCK is whatever is neither text nor an inline name;
// NONE means no child has been laid out yet.
enum kind { NONE, TEXT, INLINE, BLOCK };

// One element whose start tag is written and whose end tag is still due. The stack of these
// replaces recursion.
struct frame {
    t_xmltree_node *el;
    long depth;
    bool inl;
    t_xmltree_node *cursor = nullptr; /* the child last visited */
    kind prev = NONE;
    // Set whenever prev becomes TEXT, so it can be read without a null test while prev is TEXT.
    t_xmltree_node *prevtext = nullptr;
};

// Gives the first non-blank byte, or the last one when last is true, and 0 if there is none.
char first_visible(t_xmltree_node *n, bool last)
{
    long length;
    const char *d = chardata(n, &length);
    if (last) {
        for (long i = length - 1; i >= 0; i--)
            if (!is_blank(d[i]))
                return d[i];
    } else {
        for (long i = 0; i < length; i++)
            if (!is_blank(d[i]))
                return d[i];
    }
    return 0;
}

/* What the reference layout writes before child; false to skip it. */
bool before_child(sink &out, frame &f, t_xmltree_node *child, kind k)
{
    std::string indent = tabs(f.depth + 1);
    if (k == TEXT) {
        bool content = has_content(child);
        if (f.prev == NONE) {
            // Inside an inline tag the first text follows the ">" directly, with no indentation.
            if (f.inl)
                return true;
            // Blank text at the start of a line would leave only an indented empty line. Skipping
            // it also leaves prev alone, so the next child is still laid out as the first.
            if (!content)
                return false;
            out.put(indent);
        } else if (f.prev == TEXT || f.prev == INLINE) {
            char c = first_visible(child, false);
            // Punctuation clings to what precedes it: "," after </b> gives "</b>,", while a word
            // or "(" gets a space. The cast is needed because ispunct is undefined for negative
            // char values, which UTF-8 bytes can be.
            if (!(c && std::ispunct((unsigned char)c) && c != '('))
                out.put(" ", 1);
        } else {
            if (!content)
                return false;
            out.put(indent);
        }
    } else if (k == INLINE) {
        if (f.prev == NONE) {
            if (!f.inl)
                out.put(indent);
        } else if (f.prev == TEXT) {
            // Text ending in "(" or an apostrophe joins the tag that follows, so "see (" and a
            // link give "see (<link>"; after other text a space is written.
            char c = has_content(f.prevtext) ? first_visible(f.prevtext, true) : 0;
            if (c != '\'' && c != '(')
                out.put(" ", 1);
        } else if (f.prev == BLOCK) {
            out.put(indent);
        }
    } else if ((f.prev == TEXT && has_content(f.prevtext)) || f.prev == INLINE) {
        // Ends the running line of text and inline tags, so the block starts on a line of its own.
        out.put("\n", 1);
    }
    return true;
}

void write_end(sink &out, const frame &f, bool refpage)
{
    std::string tag = std::string("</") + f.el->nodename->name + ">";
    if (refpage && f.inl) {
        out.put(tag);
        return;
    }
    // Running text leaves its line open, and it must be ended before the indented end tag. After a
    // block child the output already stands at a line start.
    std::string line = refpage && (f.prev == TEXT || f.prev == INLINE) ? "\n" : "";
    out.put(line + tabs(f.depth) + tag + "\n");
}

/* Writes node and its subtree; mode 0 plain, 3 reference. */
void write_subtree(sink &out, t_xmltree_node *node, long depth, long mode)
{
    bool refpage = mode != 0;
    std::vector<frame> open;
    // Writes a leaf whole, or an element's start tag. Only an element with children is pushed, as
    // an empty tag needs no end tag.
    auto enter = [&](t_xmltree_node *n, long d) {
        if (write_leaf(out, n, d, refpage))
            return;
        bool inl = xml_tree_node_is_inline(n, mode) != 0;
        write_start(out, n, d, inl);
        if (xmltree_node_haschildnodes(n))
            open.push_back({n, d, inl});
    };
    // The starting node does not pass through before_child, so no separator is written ahead of
    // it.
    enter(node, depth);
    while (!open.empty()) {
        frame &f = open.back();
        t_xmltree_node *child = f.cursor ? f.cursor->nextsibling : f.el->firstchild;
        if (!child) {
            write_end(out, f, refpage);
            open.pop_back();
            continue;
        }
        // Advanced before the child can be skipped below; otherwise a skipped child would be
        // fetched again forever.
        f.cursor = child;
        long d = f.depth + 1;
        if (refpage) {
            kind k = is_text(child) ? TEXT : xml_tree_node_is_inline(child, mode) ? INLINE : BLOCK;
            if (!before_child(out, f, child, k))
                continue;
            f.prev = k;
            if (k == TEXT)
                f.prevtext = child;
        }
        enter(child, d); /* may push, so f is not used after this */
    }
}

t_vek_err write_document(t_xmltree_document *doc, sink &out, long flags)
{
    if (doc->converter)
        object_free(doc->converter);
    doc->converter = nullptr;
    if (doc->encoding && doc->encoding != VEK_SYM("utf-8"))
        doc->converter = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("charset_converter"), VEK_SYM("utf-8"),
                                              doc->encoding);
    out.converter = doc->encoding && doc->encoding != VEK_SYM("utf-8") ? doc->converter : nullptr;
    // Without a converter the bytes would go out as UTF-8 under another encoding's name, so the
    // write is marked as failed although the output continues.
    if (doc->encoding && doc->encoding != VEK_SYM("utf-8") && !doc->converter)
        out.failed = true;
    if (doc->hasheader) {
        char line[1024];
        std::snprintf(line, sizeof line, "<?xml version=\"1.0\" encoding=\"%s\" standalone=\"yes\"?>\n\n",
                      doc->encoding->name);
        out.put(line, (long)std::strlen(line));
    }
    if (doc->hasprocessinginstruction)
        out.put(std::string("<?") + doc->pitarget->name + " " + doc->pidata->name + "?>\n\n");
    for (t_xmltree_node *n = doc->node.firstchild; n; n = n->nextsibling)
        write_subtree(out, n, 0, (flags & XMLTREE_WRITE_REFPAGE) ? 3 : 0);
    out.flush();
    if (doc->converter)
        object_free(doc->converter);
    // Cleared after the free because xmltree_node_encode_and_write reads this field and would
    // otherwise pick up a dangling pointer.
    doc->converter = nullptr;
    return out.failed ? VEK_ERR_GENERIC : VEK_ERR_NONE;
}

/* A node's own sink: its owner document's encoding, converted on the spot. */
t_vek_err write_node(t_xmltree_node *node, _filestruct *file, long depth, long mode)
{
    if (!node || !file)
        return VEK_ERR_GENERIC;
    sink out;
    out.file = file;
    auto *doc = (t_xmltree_document *)node->ownerdocument;
    object *converter = nullptr;
    // The owner is checked to be a document node before its document fields are read. The
    // converter made here is local, so the document's own converter field is not touched.
    if (doc && doc->node.nodetype == VEK_SYM("document") && doc->encoding && doc->encoding != VEK_SYM("utf-8"))
        out.converter = converter = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("charset_converter"),
                                                         VEK_SYM("utf-8"), doc->encoding);
    write_subtree(out, node, depth, mode);
    out.flush();
    if (converter)
        object_free(converter);
    return out.failed ? VEK_ERR_GENERIC : VEK_ERR_NONE;
}

} // namespace

// Counts the growth first, then fills a buffer of exactly that size. "a<b" has 3 bytes and 3
// extra, giving the 6 bytes "a&lt;b". The caller frees the result with sysmem_freeptr.
char *xmltree_convert_entities(const char *text, long *length)
{
    if (!text || !length || *length <= 0)
        return nullptr;
    long extra = 0;
    for (long i = 0; i < *length; i++)
        switch (text[i]) {
        case '&': extra += 4; break;
        case '<': case '>': extra += 3; break;
        case '"': extra += 5; break;
        default: break;
        }
    // Null tells the caller to keep its own text, and *length is left unchanged.
    if (!extra)
        return nullptr;
    long size = *length + extra;
    // The extra cleared byte is the terminating zero, which the returned length does not count.
    char *out = (char *)sysmem_newptrclear(size + 1);
    if (!out)
        return nullptr;
    char *w = out;
    for (long i = 0; i < *length; i++) {
        const char *entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;"
                           : text[i] == '"' ? "&quot;" : nullptr;
        if (entity) {
            std::memcpy(w, entity, std::strlen(entity));
            w += std::strlen(entity);
        } else {
            *w++ = text[i];
        }
    }
    *length = size;
    return out;
}

long xml_tree_node_is_inline(t_xmltree_node *node, long mode)
{
    if (!node)
        return 0;
    const char *name = node->nodename->name;
    auto among = [name](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (!std::strcmp(name, n))
                return true;
        return false;
    };
    // mode is a bit mask: 1 enables the first set of names, 2 the second. The reference layout
    // passes 3 for both, and with the plain layout's 0 no name is inline.
    return ((mode & 1) && among({"b", "i", "u", "text"})) || ((mode & 2) && among({"o", "m", "at", "ar", "link"}));
}

t_vek_err xmltree_node_encode_and_write(t_xmltree_node *node, _filestruct *file, long *length, const char *text)
{
    if (!file || !length || !text)
        return VEK_ERR_GENERIC;
    sink out;
    out.file = file;
    auto *doc = node ? (t_xmltree_document *)node->ownerdocument : nullptr;
    // Uses the converter the document holds at this moment and creates none; when that is null the
    // text is written as it is.
    out.converter = doc && doc->node.nodetype == VEK_SYM("document") ? doc->converter : nullptr;
    out.put(text, *length);
    *length = (long)out.pending.size();
    out.flush();
    if (out.failed)
        *length = 0;
    return out.failed ? VEK_ERR_GENERIC : VEK_ERR_NONE;
}

t_vek_err xml_tree_node_dowrite(t_xmltree_node *node, _filestruct *file, long depth, long mode)
{
    return write_node(node, file, depth, mode);
}

t_vek_err xmltree_node_write(t_xmltree_node *node, _filestruct *file, long depth) { return write_node(node, file, depth, 0); }
t_vek_err xmltree_node_write_refpage(t_xmltree_node *node, _filestruct *file, long depth) { return write_node(node, file, depth, 3); }

t_vek_err xmltree_document_do_write_tofilehandle(t_xmltree_document *doc, _filestruct *file, long flags)
{
    if (!doc || !file)
        return VEK_ERR_GENERIC;
    sink out;
    out.file = file;
    t_vek_err result = write_document(doc, out, flags);
    long long pos = 0;
    // Cuts the file at the current position, so the tail of a longer earlier content does not
    // survive behind the new document.
    if (sysfile_getpos_64(file, &pos) != 0 || sysfile_seteof(file, pos) != 0)
        result = VEK_ERR_GENERIC;
    return result;
}

t_vek_err xmltree_document_write_tobuffer(t_xmltree_document *doc, char **text, long *size, long flags)
{
    // Cleared before any check, so a failed call leaves null and 0 rather than stale values.
    if (text)
        *text = nullptr;
    if (size)
        *size = 0;
    if (!doc || !text)
        return VEK_ERR_GENERIC;
    std::string written;
    sink out;
    out.text = &written;
    if (write_document(doc, out, flags) != 0)
        return VEK_ERR_GENERIC;
    *text = (char *)sysmem_newptr((long)written.size() + 1);
    if (!*text)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*text, written.data(), written.size());
    (*text)[written.size()] = 0;
    // The size includes the terminating zero: 10 bytes of XML report 11.
    if (size)
        *size = (long)written.size() + 1;
    return VEK_ERR_NONE;
}

t_vek_err xmltree_document_write_buffer(t_xmltree_document *doc, _string *string)
{
    char *text = nullptr;
    t_vek_err result = xmltree_document_write_tobuffer(doc, &text, nullptr, 0);
    if (result == 0 && string)
        string_replace(string, text);
    sysmem_freeptr(text);
    return result;
}

t_vek_err xmltree_document_do_write(t_xmltree_document *doc, symbol *, long argc, atom *argv, long flags)
{
    if (!doc)
        return VEK_ERR_GENERIC;
    char name[VEK_FILENAME_MAX] = "untitled.xml";
    short path = 0;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM) {
        // An overlong name is refused, since copying it would truncate it and create a file under
        // a different name.
        if (std::strlen(atom_getsym(argv)->name) >= sizeof name) {
            object_error(nullptr, "xmltree_document_write: could not open file %s", atom_getsym(argv)->name);
            return VEK_ERR_GENERIC;
        }
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    } else {
        unsigned int type = kText, outtype = 0;
        // A dismissed dialog is not an error; the document and its stored file name stay as they
        // were.
        if (interface_saveasdialog_extended(name, &path, &outtype, &type, 1) != 0)
            return VEK_ERR_NONE;
    }
    _filestruct *file = nullptr;
    if (path_createsysfile(name, path, kText, &file) != 0 || !file) {
        object_error(nullptr, "xmltree_document_write: could not open file %s", name);
        return VEK_ERR_GENERIC;
    }
    // Recorded only once the file has been created, so a failed open keeps the earlier name and
    // path.
    doc->filename = gensym(name);
    doc->filepath = path;
    t_vek_err result = xmltree_document_do_write_tofilehandle(doc, file, flags);
    // Closing can fail too, and that turns an otherwise successful write into an error.
    if (sysfile_close(file) != 0)
        result = VEK_ERR_GENERIC;
    return result;
}

t_vek_err xmltree_document_write(t_xmltree_document *doc, symbol *s, long argc, atom *argv)
{
    return xmltree_document_do_write(doc, s, argc, argv, 0);
}

// Appends one text node to the collector, squeezing each run of blanks to one space. With "ab"
// collected, the data " c  d" makes it "ab c d". Other node types add nothing, and what does not
// fit is dropped.
void xml_textslurp(t_xmltree_node *node, t_xmltree_textcollector *c)
{
    if (!node || !c || !c->buffer || c->capacity <= 0 || !is_text(node))
        return;
    long length;
    const char *d = chardata(node, &length);
    if (!length || std::strstr(d, "TEXT_HERE"))
        return;
    long i = 0;
    while (i < length && charset_isspace((unsigned char)d[i]))
        i++;
    if (i >= length)
        return;
    /* one space between nodes, also after a node that ended in one */
    bool spacing = c->used > 0 && c->buffer[c->used - 1] == ' ';
    // The loop below starts on a visible character, so the gap between two nodes has to be added
    // here.
    if (c->used > 0 && !spacing && c->used < c->capacity - 1) {
        c->buffer[c->used++] = ' ';
        spacing = true;
    }
    // Stops one byte short of the capacity to keep room for the terminating zero.
    for (; i < length && d[i] && c->used < c->capacity - 1; i++) {
        if (is_blank(d[i])) {
            if (!spacing)
                c->buffer[c->used++] = ' ';
            spacing = true;
            continue;
        }
        spacing = false;
        // Double quotes are turned into single ones in the collected text.
        c->buffer[c->used++] = d[i] == '"' ? '\'' : d[i];
    }
    c->buffer[c->used < c->capacity ? c->used : c->capacity - 1] = 0;
}
