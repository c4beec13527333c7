/* A test external: the box "xmlprobe" uses the XML tree as an external
 * does, bound to the host API by name. "parse FILE" reads the file's text
 * into a new document through "readbuffer" and posts what the read
 * answered ("parse N"), then, when it succeeded, each line the document
 * writes ("| LINE"); "header FILE" does the same with a UTF-8 header
 * made first; "values FILE" posts the first element's attribute "n" read
 * as one integer and as an array of two ("values FIRST A B of COUNT").
 * FILE is a native absolute path. */
#include "browser/xmltree/xmltree.h"
#include "kernel/vek.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

vekclass *s_class;

std::string contents(long argc, atom *argv)
{
    std::ifstream in(argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv)->name : "");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

t_xmltree_document *parsed(object *x, long argc, atom *argv, bool header)
{
    auto *doc = (t_xmltree_document *)object_new(gensym("nobox"), gensym("xmltree_document"));
    std::string text = contents(argc, argv);
    long rc = (long)(t_ptr_int)object_method(doc, gensym("readbuffer"), text.c_str(), (long)text.size());
    object_post(x, "parse %ld", rc);
    if (header)
        xmltree_document_createheader(doc, gensym("utf-8"));
    return doc;
}

void post_written(object *x, t_xmltree_document *doc)
{
    char *out = nullptr;
    long size = 0;
    if (xmltree_document_write_tobuffer(doc, &out, &size, 0) != 0) {
        object_post(x, "write failed");
        return;
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        object_post(x, "| %s", line.c_str());
    sysmem_freeptr(out);
}

void m_parse(object *x, symbol *s, long argc, atom *argv)
{
    t_xmltree_document *doc = parsed(x, argc, argv, s == gensym("header"));
    if (doc->node.firstchild)
        post_written(x, doc);
    object_free(doc);
}

void m_values(object *x, symbol *, long argc, atom *argv)
{
    t_xmltree_document *doc = parsed(x, argc, argv, false);
    t_xmltree_node *el = doc->node.firstchild;
    t_atom_long two[2] = {};
    long count = xmltree_element_getattribute_long_array(el, gensym("n"), 2, two);
    object_post(x, "values %lld %lld %lld of %ld", (long long)xmltree_element_getattribute_long(el, gensym("n")),
                (long long)two[0], (long long)two[1], count);
    object_free(doc);
}

void *xmlprobe_new(symbol *, long, atom *) { return object_alloc(s_class); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("xmlprobe", (method)xmlprobe_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)m_parse, "parse", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_parse, "header", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_values, "values", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
