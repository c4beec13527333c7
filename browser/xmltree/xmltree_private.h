/* What the XML tree's model, reader and writer share beyond the host API. */
#ifndef VEK_BROWSER_XMLTREE_XMLTREE_PRIVATE_H
#define VEK_BROWSER_XMLTREE_XMLTREE_PRIVATE_H
#include "browser/xmltree/xmltree.h"

#include <string>

/* Appends a new node, linked nowhere before, as parent's last child. */
t_vek_err xmltree_append_new(t_xmltree_node *parent, t_xmltree_node *child);
/* Takes node out of its parent's child list without freeing it. */
void xmltree_detach(t_xmltree_node *node);
/* The node after node in document order within root's subtree (its own
 * children first when descend), or null at the end. */
t_xmltree_node *xmltree_walk_next(t_xmltree_node *root, t_xmltree_node *node, bool descend);
/* Replaces count bytes at offset of a character node's data by length
 * bytes of text; offset and count are clamped to the data. */
t_vek_err xmltree_charnode_splice(t_xmltree_charnode *node, long offset, long count, const char *text, long length);
/* The value's text form: the text value, or the atoms rendered. */
std::string xmltree_valuetext(t_xmltree_node *node);
/* Parses length bytes of XML into doc; name (null for a buffer) is the
 * file named in messages. */
t_vek_err xmltree_document_parse(t_xmltree_document *doc, const char *text, long length, const char *name);
void xmltree_document_createprocessinginstruction(t_xmltree_document *doc, symbol *target, symbol *data);
#endif
