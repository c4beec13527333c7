/* The record shared by the dict box's two sources (dict.cpp: binding and
 * the value messages; dictfile.cpp: files, watching and colls). */
#pragma once
#include "objects/common.h"
#include "objects/dict.h"

struct t_dictobj {
    object ob;
    outlet *dictout;   /* 0 "dictionary" */
    outlet *valueout;  /* 1 get, getsize, gettype */
    outlet *queryout;  /* 2 contains, getkeys */
    outlet *namesout;  /* 3 getnames */
    outlet *notifyout; /* 4 file operations */
    void *proxy;       /* inlet 1 */
    long inletnum;
    symbol *name;
    _dictionary *dict;
    void *editor;
    char embed;
    char quiet;
    _string *textcache;
    symbol *filepath;
    short filefolder;
    symbol *filename;
    void *watcher;
    char legacy;
};

namespace vekobj {
/* Announces a change of d (the box's own dictionary when null). */
void dict_announce(t_dictobj *x, _dictionary *d);
/* The file messages (dictfile.cpp). */
void dict_import(t_dictobj *x, symbol *s, long argc, atom *argv);
void dict_export(t_dictobj *x, symbol *s, long argc, atom *argv);
void dict_writeagain(t_dictobj *x);
void dict_readagain(t_dictobj *x);
void dict_filechanged(t_dictobj *x, char *name, short path);
void dict_pullcoll(t_dictobj *x, symbol *name);
void dict_pushcoll(t_dictobj *x, symbol *name);
void dict_forgetfile(t_dictobj *x);
/* Binds the box to a file it was saved to and watches that file. */
void dict_bindfile(t_dictobj *x, short folder, const char *name);
} // namespace vekobj
