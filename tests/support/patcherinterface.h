// A stand-in of the application's patcher-layer interface: every operation
// answers as if nothing were there; a test overrides the ones it watches.
#pragma once
#include "kernel/appinterfaces.h"

// Answers pointer-returning operations with null and long-returning ones with 0, and does nothing
// in the void ones, so code under test runs without a patcher layer behind it. No call keeps state
// or writes through its arguments, so a test subclass replaces single operations without minding
// the others.
class PatcherInterfaceStandIn : public vekpatcher_interface {
public:
    object *jmouse_getobject() override { return nullptr; }
    void jboxgroup_restorefromdictionary(object *, _dictionary *) override {}
    void jboxgroup_appendtodictionary(object *, _dictionary *) override {}
    long jbox_invalidate_layer(object *, object *, symbol *) override { return 0; }
    // The color argument is not written, so the caller's variable keeps whatever it held before
    // the call.
    void fillspec_getfillcolor_atposition(_fillspec *, double, _jrgba *) override {}
    long appbuilder_logfile_forstandalonecopy(char *, short, unsigned int) override { return 0; }
    void *packages_getserverpackages() override { return nullptr; }
    void *snippet_file_to_dbid(const char *, short) override { return nullptr; }
    void templates_applyattributes(object *, symbol *) override {}
    object *templates_loaddefault(symbol *) override { return nullptr; }
    long recent_add(char *, short, unsigned int, short) override { return 0; }
    void jgraphics_path_destroy(t_jpath *) override {}
    void jgraphics_destroy(t_jgraphics *) override {}
    long jdialog_showtext(const char *, const char *, long, const char **) override { return 0; }
    object *jpatcher_newdefault() override { return nullptr; }
    const char *jwind_nextuntitled() override { return nullptr; }
};
