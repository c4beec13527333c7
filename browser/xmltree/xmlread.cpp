/* Reading XML text into an XML tree document with the expat parser.
 *
 * The whole text goes to the parser in one call. The document's old
 * children are set aside while it runs and given back when the parse
 * fails, so a bad file never costs the tree that was there; they are freed
 * only once a parse succeeds. Expat hands over UTF-8 whatever the text's
 * encoding, so what it gives is stored as it comes; references to entities
 * of a document type declaration reach the default handler and are
 * dropped, and nothing outside the text is ever fetched. */
#include "browser/xmltree/xmltree.h"
#include "browser/xmltree/xmltree_private.h"
#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/files/path.h"
#include "kernel/files/fileops.h"
#include "kernel/files/locatefile.h"
#include "kernel/linklist.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysfile.h"
#include "kernel/sysmem.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

t_xmltree_document *doc_of(void *user) { return (t_xmltree_document *)user; }

// Hands a newly made node to the tree under the cursor, which owns it from then on. When linking
// fails the node is freed here, so callers have nothing left to release.
void attach(t_xmltree_document *doc, t_xmltree_node *node)
{
    if (!node)
        return;
    node->ownerdocument = &doc->node;
    if (xmltree_append_new(doc->parsecursor, node) != 0)
        object_free(node);
}

void on_declaration(void *user, const XML_Char *, const XML_Char *encoding, int)
{
    /* no encoding named: the text is UTF-8, and the header stays as it is written */
    xmltree_document_createheader(doc_of(user), gensym(encoding ? encoding : "utf-8"));
}

// Opens an element: its node becomes the cursor, so whatever expat reports before the matching end
// tag lands below it.
void on_start(void *user, const XML_Char *name, const XML_Char **attributes)
{
    t_xmltree_document *doc = doc_of(user);
    t_xmltree_element *el = xmltree_element_new();
    if (!el)
        return;
    el->nodename = gensym(name);
    attach(doc, el);
    doc->parsecursor = el;
    doc->parsedepth++;
    // Expat passes names and values in one flat array closed by a null. With attributes a=1 and
    // b=2 the loop stops at indexes 0 and 2 and ends at the null in index 4.
    for (long i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2) {
        t_xmltree_attribute *a = xmltree_attribute_new();
        if (!a)
            continue;
        a->node.nodename = gensym(attributes[i]);
        a->node.ownerdocument = &doc->node;
        // The value is kept as the text itself; xmltree_node_getnodevalue splits it into atoms
        // when they are asked for.
        xmltree_node_setnodevalasstring(&a->node, attributes[i + 1]);
        // Attributes from the parser carry 1 here, while xmltree_attribute_new leaves 0.
        a->specified = 1;
        if ((!el->attributes && !(el->attributes = linklist_new())) || linklist_append(el->attributes, a) < 0)
            object_free(a);
    }
}

// An end tag climbs one level. A cursor without a parent stays where it is, so it does not become
// null and the next callback can still follow it.
void on_end(void *user, const XML_Char *)
{
    t_xmltree_document *doc = doc_of(user);
    doc->parsedepth--;
    if (doc->parsecursor->parentnode)
        doc->parsecursor = doc->parsecursor->parentnode;
}

/* Pieces join into the section being read, else into a text node last
 * under the cursor; each piece is kept whole. */
void on_characters(void *user, const XML_Char *text, int length)
{
    // Expat may cut one run of text into several calls, and the text has no terminator, hence the
    // length.
    t_xmltree_document *doc = doc_of(user);
    t_xmltree_node *cursor = doc->parsecursor;
    if (cursor->nodetype == VEK_SYM("cdata")) {
        xmltree_charnode_splice((t_xmltree_charnode *)cursor, ((t_xmltree_charnode *)cursor)->length, 0, text, length);
        return;
    }
    // Text that follows a child element or a CDATA section starts a node of its own, which keeps
    // document order: x, an element, then y give the parent three children.
    t_xmltree_node *last = cursor->lastchild;
    if (last && last->nodetype == VEK_SYM("text")) {
        xmltree_charnode_splice((t_xmltree_charnode *)last, ((t_xmltree_charnode *)last)->length, 0, text, length);
        return;
    }
    t_xmltree_text *node = xmltree_text_new();
    if (node) {
        xmltree_charnode_splice(node, 0, 0, text, length);
        attach(doc, &node->node);
    }
}

// A comment is a leaf, so the cursor stays where it is. Expat ends this text with a zero byte,
// unlike character data.
void on_comment(void *user, const XML_Char *text)
{
    t_xmltree_comment *node = xmltree_comment_new();
    if (node) {
        xmltree_charnode_splice(node, 0, 0, text, (long)std::strlen(text));
        attach(doc_of(user), &node->node);
    }
}

void on_cdata_start(void *user)
{
    t_xmltree_document *doc = doc_of(user);
    t_xmltree_cdata *node = xmltree_cdata_new();
    if (!node)
        return;
    t_xmltree_node *cursor = doc->parsecursor;
    attach(doc, &node->node);
    if (node->node.parentnode == cursor) {
        // While the section is the cursor, on_characters adds its pieces there; on_cdata_end hands
        // the cursor back to the element.
        doc->parsecursor = &node->node;
        doc->parsedepth++;
    }
}

void on_cdata_end(void *user)
{
    t_xmltree_document *doc = doc_of(user);
    // A section that got no node did not move the cursor, so its end must not climb, or the
    // element around it would be closed early.
    if (doc->parsecursor->nodetype != VEK_SYM("cdata"))
        return;
    doc->parsedepth--;
    doc->parsecursor = doc->parsecursor->parentnode;
}

// An instruction is no node: target and data go into one pair of fields on the document, so a
// later one replaces an earlier one.
void on_instruction(void *user, const XML_Char *target, const XML_Char *data)
{
    xmltree_document_createprocessinginstruction(doc_of(user), gensym(target), gensym(data ? data : ""));
}

void on_doctype_start(void *, const XML_Char *, const XML_Char *, const XML_Char *, int) {}
void on_doctype_end(void *) {}
void on_default(void *, const XML_Char *, int) {}

// Posts two messages: where and why expat stopped, then the line number and the rest of that line
// from the failing byte. Position and error code are read from the parser, so it must not be freed
// before this call.
void report(const char *text, long length, const char *name, XML_Parser parser)
{
    // Expat gives a negative index when it has no position. The index serves below as a loop bound
    // and as an offset into text, so it must lie within the text.
    long index = (long)XML_GetCurrentByteIndex(parser);
    if (index < 0)
        index = 0;
    if (index > length)
        index = length;
    const char *why = XML_ErrorString(XML_GetErrorCode(parser));
    if (name)
        object_error(nullptr, "xmltree_document: error reading file %s at byte offset %d / %s", name, (int)index, why);
    else
        object_error(nullptr, "xmltree_document: error reading buffer at byte offset %d / %s", (int)index, why);
    long line = 1;
    for (long i = 0; i < index; i++)
        line += text[i] == '\n';
    // At most 255 bytes are shown, fewer when a line end or a zero byte comes first. An error at
    // the very end of the text gives an empty rest.
    long end = index;
    while (end < length && end - index < 255 && text[end] && text[end] != '\n' && text[end] != '\r')
        end++;
    std::string rest(text + index, (size_t)(end - index));
    object_error(nullptr, "line (%d): %s", (int)line, rest.c_str());
}

} // namespace

/* Parses length bytes into doc, whose children are set aside meanwhile. */
t_vek_err xmltree_document_parse(t_xmltree_document *doc, const char *text, long length, const char *name)
{
    // A null encoding leaves expat to find it from the byte order mark or the XML declaration.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        object_error(nullptr, "xmltree_document: could not allocate memory for parser");
        return VEK_ERR_OUT_OF_MEMORY;
    }
    t_xmltree_node *node = &doc->node;
    _linklist *kept = node->childnodes;
    t_xmltree_node *keptfirst = node->firstchild, *keptlast = node->lastchild;
    // With the links empty, xmltree_append_new builds the new tree from nothing on the same
    // document node, so the callbacks need no separate root.
    node->childnodes = nullptr;
    node->firstchild = node->lastchild = nullptr;
    doc->parsecursor = node;
    doc->parsedepth = 0;

    XML_SetUserData(parser, doc);
    XML_SetXmlDeclHandler(parser, on_declaration);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_characters);
    XML_SetCommentHandler(parser, on_comment);
    XML_SetDoctypeDeclHandler(parser, on_doctype_start, on_doctype_end);
    XML_SetCdataSectionHandler(parser, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(parser, on_instruction);
    XML_SetDefaultHandler(parser, on_default);

    // The final 1 says that no more text follows, so an element left open is an error and not a
    // wait for more. Empty text fails too, since XML needs a root element.
    bool ok = XML_Parse(parser, text ? text : "", (int)(length > 0 ? length : 0), 1) == XML_STATUS_OK;
    if (!ok)
        report(text ? text : "", length, name, parser);
    XML_ParserFree(parser);
    doc->parsecursor = nullptr;
    doc->parsedepth = 0;

    /* the loser of the two child lists is freed */
    _linklist *fresh = node->childnodes;
    // The losing list is put into the node so that xmltree_node_removeallchildren can free it
    // there, then the winner takes its place. After a success the loser is the old tree; after a
    // failure it is whatever was built before the error.
    t_xmltree_node *freshfirst = node->firstchild, *freshlast = node->lastchild;
    node->childnodes = ok ? kept : fresh;
    node->firstchild = ok ? keptfirst : freshfirst;
    node->lastchild = ok ? keptlast : freshlast;
    xmltree_node_removeallchildren(node);
    node->childnodes = ok ? fresh : kept;
    node->firstchild = ok ? freshfirst : keptfirst;
    node->lastchild = ok ? freshlast : keptlast;
    return ok ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

// The null name makes report speak of a buffer. Null text is let through when no length is claimed
// for it, and then fails as an empty document.
t_vek_err xmltree_document_read_frombuffer(t_xmltree_document *doc, const char *text, long length)
{
    if (!doc || (!text && length > 0))
        return VEK_ERR_GENERIC;
    return xmltree_document_parse(doc, text, length, nullptr);
}

// Reads a file into *holder, making a document when there is none. One made here stays in *holder
// even if the reading fails, so the caller has it to free.
t_vek_err xmltree_document_readfile(const char *name, short path, t_xmltree_document **holder)
{
    if (!name || !holder)
        return VEK_ERR_GENERIC;
    _filestruct *file = nullptr;
    if (path_opensysfile(name, path, &file, PATH_READ_PERM) != 0 || !file)
        return VEK_ERR_GENERIC;
    if (!*holder && !(*holder = xmltree_document_new())) {
        sysfile_close(file);
        return VEK_ERR_OUT_OF_MEMORY;
    }
    t_xmltree_document *doc = *holder;
    doc->filename = gensym(name);
    doc->filepath = path;
    // The full path serves the error messages; if it cannot be made, the name as given takes its
    // place.
    char full[VEK_PATH_MAX];
    if (path_topathname(path, name, full) != 0)
        std::snprintf(full, sizeof full, "%s", name);
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        object_error(nullptr, "xmltree_document: could not allocate buffer for reading file");
        sysfile_close(file);
        return VEK_ERR_GENERIC;
    }
    t_vek_err result = VEK_ERR_GENERIC;
    if (sysfile_readtextfile(file, h, 0, TEXT_AS_READ | TEXT_LB_UNIX) == 0)
        result = xmltree_document_parse(doc, *h, sysmem_handlesize(h), full);
    sysmem_freehandle(h);
    sysfile_close(file);
    return result;
}

// A symbol as first argument names the file to look up; with anything else, or no argument, a
// dialog asks for one.
t_vek_err xmltree_document_read(t_xmltree_document *doc, symbol *, long argc, atom *argv)
{
    if (!doc)
        return VEK_ERR_GENERIC;
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return VEK_ERR_GENERIC;
    } else if (interface_open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return VEK_ERR_GENERIC;
    }
    // doc is not null here, so xmltree_document_readfile makes no new document and the address of
    // this local will do as holder.
    return xmltree_document_readfile(name, path, &doc);
}
