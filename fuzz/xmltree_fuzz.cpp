// Fuzz target: the XML tree's reader on any bytes, twice into one document
// (the second over the first's tree), then the writers in both layouts, a
// deep copy, a search of the text nodes and the text collector. A text the
// tree writes in UTF-8 must read again.
#include "browser/xmltree/xmltree.h"
#include "kernel/vek.h"
#include "tests/support/startup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("VEK_LOGGING", "disabled", 1);
    vektest::start(VEK_TARGET_EDITOR);
    post_setlistener([](void *, object *, long, const char *) {}, nullptr); /* refusals are expected */
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    auto *doc = (t_xmltree_document *)object_new(gensym("nobox"), gensym("xmltree_document"));
    xmltree_document_read_frombuffer(doc, text.data(), (long)text.size());
    xmltree_document_read_frombuffer(doc, text.data(), (long)(text.size() / 2));
    char *written = nullptr, *refpage = nullptr;
    long length = 0;
    bool wrote = xmltree_document_write_tobuffer(doc, &written, &length, 0) == 0;
    xmltree_document_write_tobuffer(doc, &refpage, nullptr, XMLTREE_WRITE_REFPAGE);
    if (wrote && doc->encoding == gensym("utf-8") && doc->node.firstchild) {
        auto *again = (t_xmltree_document *)object_new(gensym("nobox"), gensym("xmltree_document"));
        if (xmltree_document_read_frombuffer(again, written, length - 1) != 0)
            std::abort();
        object_free(again);
    }
    sysmem_freeptr(written);
    sysmem_freeptr(refpage);
    object_free(xmltree_node_clonenode(&doc->node));
    if (_linklist *texts = xmltree_document_getelementsbytagname(doc, gensym("text"))) {
        char buffer[256];
        t_xmltree_textcollector c = {buffer, sizeof buffer, 0};
        linklist_funall(texts, (linklist_fun_fn)xml_textslurp, &c);
        linklist_chuck(texts);
    }
    object_free(doc);
    return 0;
}
