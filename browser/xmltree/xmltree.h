/* The XML tree: a small document object model of six "nobox" classes
 * (document, element, attribute, text, comment, cdata), filled from XML
 * text by the reader and turned back into text by the writer. Part of the
 * host API.
 *
 * Ownership: a parent owns its children (its `childnodes` list frees them)
 * and an element owns its attributes; every other pointer is a plain
 * reference. A node is in at most one list: linking a node that has a
 * parent detaches it from that parent first, and a node is never linked
 * under itself or one of its descendants. Every walk over a tree (freeing,
 * writing, searching, cloning, printing) is iterative, so nesting depth is
 * bounded by memory only. */
#ifndef VEK_BROWSER_XMLTREE_XMLTREE_H
#define VEK_BROWSER_XMLTREE_XMLTREE_H
#include "kernel/types.h"

/* nodevaluekind */
enum { XMLTREE_VALUE_NONE = 0, XMLTREE_VALUE_ATOMS = 1, XMLTREE_VALUE_TEXT = 2 };
/* Write flags: the reference layout (inline tags and running text kept on one line). */
enum { XMLTREE_WRITE_REFPAGE = 2 };

typedef struct _xmltree_node {
    object ob;
    symbol *nodename;
    atom *nodevalue;            /* owned atom value, or null */
    t_atom_long nodevaluecount;
    char *nodevaluetext;        /* owned text value, or null */
    symbol *nodetype;
    struct _xmltree_node *parentnode;
    _linklist *childnodes;      /* owns the children; null until the first insertion */
    struct _xmltree_node *firstchild, *lastchild;
    struct _xmltree_node *previoussibling, *nextsibling;
    _linklist *attributes;      /* owns an element's attributes; null until the first */
    struct _xmltree_node *ownerdocument;
    char nodevaluekind;
} t_xmltree_node;

typedef t_xmltree_node t_xmltree_element;

typedef struct _xmltree_attribute {
    t_xmltree_node node;
    t_atom_long specified;
} t_xmltree_attribute;

typedef struct _xmltree_charnode {
    t_xmltree_node node;
    t_atom_long length;
    char *chardata;             /* length bytes and a NUL, or null */
} t_xmltree_charnode;

typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;

typedef struct _xmltree_document {
    t_xmltree_node node;
    symbol *filename;
    short filepath;
    t_xmltree_node *parsecursor;
    t_atom_long parsedepth;
    char hasheader;
    symbol *encoding;
    char hasprocessinginstruction;
    symbol *pitarget, *pidata;
    object *converter;          /* a charset_converter during one read or write */
    systhread_mutex treelock;   /* recursive; held by the linking operations */
} t_xmltree_document;

/* The collector of xml_textslurp. */
typedef struct _xmltree_textcollector {
    char *buffer;
    long capacity;
    long used;
} t_xmltree_textcollector;

typedef long (*xmltree_compare_fn)(void *a, void *b);

VEK_BEGIN_C
/* Class set-up. */
VEK_API void xmltree_init(void);                                 /* "xmltree_init" start-up step; idempotent */
VEK_API void xmltree_node_addinterface(vekclass *c);
VEK_API void xmltree_charnode_addinterface(vekclass *c);
VEK_API t_vek_err xmltree_node_new(t_xmltree_node *node, symbol *nodetype);
VEK_API t_vek_err xmltree_charnode_new(t_xmltree_charnode *node, symbol *nodetype);
VEK_API t_vek_err xmltree_node_free(t_xmltree_node *node);
VEK_API t_vek_err xmltree_charnode_free(t_xmltree_charnode *node);

VEK_API t_xmltree_document *xmltree_document_new(void);
VEK_API t_xmltree_element *xmltree_element_new(void);
VEK_API t_xmltree_attribute *xmltree_attribute_new(void);
VEK_API t_xmltree_text *xmltree_text_new(void);
VEK_API t_xmltree_comment *xmltree_comment_new(void);
VEK_API t_xmltree_cdata *xmltree_cdata_new(void);
VEK_API void xmltree_document_free(t_xmltree_document *x);
VEK_API void xmltree_element_free(t_xmltree_element *x);
VEK_API void xmltree_attribute_free(t_xmltree_attribute *x);
VEK_API void xmltree_text_free(t_xmltree_text *x);
VEK_API void xmltree_comment_free(t_xmltree_comment *x);
VEK_API void xmltree_cdata_free(t_xmltree_cdata *x);

/* Document operations: new nodes owned by doc, linked nowhere. */
VEK_API t_xmltree_element *xmltree_document_createelement(t_xmltree_document *doc, symbol *tagname);
VEK_API t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *doc, const char *text);
VEK_API t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *doc, const char *text);
VEK_API t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *doc, const char *text);
VEK_API t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *doc, symbol *name);
VEK_API void xmltree_document_createheader(t_xmltree_document *doc, symbol *encoding);
VEK_API _linklist *xmltree_document_getelementsbytagname(t_xmltree_document *doc, symbol *name);
VEK_API void xmltree_document_print(t_xmltree_document *doc);
VEK_API t_vek_err xmltree_document_filename(t_xmltree_document *doc, void *attr, long argc, atom *argv);

/* Reading: 0, or -1 (-4 when no parser can be made). A failed parse leaves
 * the document's children as they were. */
VEK_API t_vek_err xmltree_document_read(t_xmltree_document *doc, symbol *s, long argc, atom *argv);
VEK_API t_vek_err xmltree_document_readfile(const char *name, short path, t_xmltree_document **holder);
VEK_API t_vek_err xmltree_document_read_frombuffer(t_xmltree_document *doc, const char *text, long length);

/* Writing: 0, or -1 when the file cannot be made or a piece of the output
 * could not be converted or written (the rest is written). */
VEK_API t_vek_err xmltree_document_write(t_xmltree_document *doc, symbol *s, long argc, atom *argv);
VEK_API t_vek_err xmltree_document_do_write(t_xmltree_document *doc, symbol *s, long argc, atom *argv, long flags);
VEK_API t_vek_err xmltree_document_do_write_tofilehandle(t_xmltree_document *doc, _filestruct *file, long flags);
VEK_API t_vek_err xmltree_document_write_tobuffer(t_xmltree_document *doc, char **text, long *size, long flags);
VEK_API t_vek_err xmltree_document_write_buffer(t_xmltree_document *doc, _string *string);
VEK_API t_vek_err xmltree_node_write(t_xmltree_node *node, _filestruct *file, long depth);
VEK_API t_vek_err xmltree_node_write_refpage(t_xmltree_node *node, _filestruct *file, long depth);
VEK_API t_vek_err xml_tree_node_dowrite(t_xmltree_node *node, _filestruct *file, long depth, long mode);
VEK_API long xml_tree_node_is_inline(t_xmltree_node *node, long mode);
VEK_API t_vek_err xmltree_node_encode_and_write(t_xmltree_node *node, _filestruct *file, long *length, const char *text);
VEK_API char *xmltree_convert_entities(const char *text, long *length);
VEK_API void xml_textslurp(t_xmltree_node *node, t_xmltree_textcollector *collector);

/* Node operations. Linking detaches a child that has a parent; -1 when the
 * child is null, is the parent or one of its ancestors. */
VEK_API t_vek_err xmltree_node_appendchild(t_xmltree_node *parent, t_xmltree_node *child);
VEK_API t_vek_err xmltree_node_insertbefore(t_xmltree_node *parent, t_xmltree_node *child, t_xmltree_node *refchild);
VEK_API t_vek_err xmltree_node_replacechild(t_xmltree_node *parent, t_xmltree_node *newchild, t_xmltree_node *oldchild);
VEK_API t_vek_err xmltree_node_removechild(t_xmltree_node *parent, t_xmltree_node *child);
VEK_API t_vek_err xmltree_node_removeallchildren(t_xmltree_node *node);
VEK_API long xmltree_node_haschildnodes(t_xmltree_node *node);
/* A deep copy (value, attributes, character data, descendants), linked
 * nowhere, with the same owner document (a copy of a document owns its
 * copied nodes); null when node is null or memory runs out. */
VEK_API t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *node);
VEK_API t_vek_err xmltree_node_sortchildlist(t_xmltree_node *node, xmltree_compare_fn compare);
VEK_API t_vek_err xmltree_node_getnodevalue(t_xmltree_node *node, void *attr, long *count, atom **atoms);
VEK_API t_vek_err xmltree_node_nodevalue(t_xmltree_node *node, void *attr, long count, atom *atoms);
VEK_API t_vek_err xmltree_node_getnodevalasstring(t_xmltree_node *node, long *size, char **text);
VEK_API t_vek_err xmltree_node_setnodevalasstring(t_xmltree_node *node, const char *text);
VEK_API void xmltree_node_print(t_xmltree_node *node, long depth);

VEK_API symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *node);
VEK_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *node);
VEK_API float xmltree_node_getnodevalue_float(t_xmltree_node *node);
VEK_API t_vek_err xmltree_node_nodevalue_sym(t_xmltree_node *node, symbol *value);
VEK_API t_vek_err xmltree_node_nodevalue_long(t_xmltree_node *node, t_atom_long value);
VEK_API t_vek_err xmltree_node_nodevalue_float(t_xmltree_node *node, float value);
VEK_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node *node, long count, symbol **array);
VEK_API long xmltree_node_getnodevalue_long_array(t_xmltree_node *node, long count, t_atom_long *array);
VEK_API long xmltree_node_getnodevalue_float_array(t_xmltree_node *node, long count, float *array);
VEK_API t_vek_err xmltree_node_nodevalue_sym_array(t_xmltree_node *node, long count, symbol **array);
VEK_API t_vek_err xmltree_node_nodevalue_long_array(t_xmltree_node *node, long count, t_atom_long *array);
VEK_API t_vek_err xmltree_node_nodevalue_float_array(t_xmltree_node *node, long count, float *array);

/* Element operations; names are symbols. */
VEK_API t_vek_err xmltree_element_getattribute(t_xmltree_element *el, symbol *name, long *count, atom **atoms);
VEK_API t_vek_err xmltree_element_setattribute(t_xmltree_element *el, symbol *name, long count, atom *atoms);
VEK_API t_vek_err xmltree_element_removeattribute(t_xmltree_element *el, symbol *name);
VEK_API t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *el, symbol *name);
VEK_API t_vek_err xmltree_element_setattributenode(t_xmltree_element *el, t_xmltree_attribute *attr);
VEK_API t_vek_err xmltree_element_removeattributenode(t_xmltree_element *el, t_xmltree_attribute *attr);
VEK_API _linklist *xmltree_element_getelementsbytagname(t_xmltree_element *el, symbol *name);
VEK_API void xmltree_element_attributes_funall(t_xmltree_element *el, void (*fn)(void *, void *), void *arg);
VEK_API long xmltree_element_symcompare(t_xmltree_element *element, symbol *name);
VEK_API long xmltree_attr_symcompare(t_xmltree_attribute *attribute, symbol *name);

VEK_API symbol *xmltree_element_getattribute_sym(t_xmltree_element *el, symbol *name);
VEK_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element *el, symbol *name);
VEK_API float xmltree_element_getattribute_float(t_xmltree_element *el, symbol *name);
VEK_API long xmltree_element_getattribute_sym_array(t_xmltree_element *el, symbol *name, long count, symbol **array);
VEK_API long xmltree_element_getattribute_long_array(t_xmltree_element *el, symbol *name, long count, t_atom_long *array);
VEK_API long xmltree_element_getattribute_float_array(t_xmltree_element *el, symbol *name, long count, float *array);
VEK_API t_vek_err xmltree_element_setattribute_sym(t_xmltree_element *el, symbol *name, symbol *value);
VEK_API t_vek_err xmltree_element_setattribute_long(t_xmltree_element *el, symbol *name, t_atom_long value);
VEK_API t_vek_err xmltree_element_setattribute_float(t_xmltree_element *el, symbol *name, float value);
VEK_API t_vek_err xmltree_element_setattribute_sym_array(t_xmltree_element *el, symbol *name, long count, symbol **array);
VEK_API t_vek_err xmltree_element_setattribute_long_array(t_xmltree_element *el, symbol *name, long count, t_atom_long *array);
VEK_API t_vek_err xmltree_element_setattribute_float_array(t_xmltree_element *el, symbol *name, long count, float *array);

/* Character operations; offsets and counts in bytes, clamped to the data. */
VEK_API t_vek_err xmltree_charnode_appenddata(t_xmltree_charnode *node, const char *text);
VEK_API t_vek_err xmltree_charnode_insertdata(t_xmltree_charnode *node, long offset, const char *text);
VEK_API t_vek_err xmltree_charnode_deletedata(t_xmltree_charnode *node, long offset, long count);
VEK_API t_vek_err xmltree_charnode_replacedata(t_xmltree_charnode *node, long offset, long count, const char *text);
VEK_API char *xmltree_charnode_substringdata(t_xmltree_charnode *node, long offset, long count);
/* Keeps the bytes before offset, moves the rest into a new node of the
 * same class that follows it among its parent's children; the new node,
 * or null when offset lies outside the data. */
VEK_API t_xmltree_charnode *xmltree_text_splittext(t_xmltree_text *node, long offset);
VEK_API t_xmltree_charnode *xmltree_cdata_splittext(t_xmltree_cdata *node, long offset);
VEK_END_C
#endif
