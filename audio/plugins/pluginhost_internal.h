/* What the wrapper's files share: the format manager, the preset kinds, the
 * scan caches and the wrapper's record. */
#pragma once

#include "audio/plugins/pluginwrapper.h"
#include "kernel/vek.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

struct t_presetformatinfo {
    char hasbank;
    char auflags[2];
    symbol *bankext, *presetext;
    t_fourcc banktype, presettype;
};

/* ---- formats and caches (pluginformats.cpp) ---- */

/* Makes the format manager and the preset kinds, once. */
void jpluginwrapper_setup();
juce::AudioPluginFormatManager *jpluginwrapper_formatmanager();
/* The format named name without regard to case, or null; *record gets the
 * preset kinds stored under exactly that spelling, or null. */
juce::AudioPluginFormat *jpluginwrapper_getnamedformat(symbol *name, t_presetformatinfo **record);
/* The list of the format's cache file (empty for a missing or damaged
 * one), read again only when the file changed since it was last read or
 * written here, and sets file to it: null without a preferences folder. */
juce::KnownPluginList *jpluginwrapper_knownplugins_forformat(juce::AudioPluginFormat &format, juce::File &file);
/* Writes the list over the cache file, whole and atomically (an error
 * names a file that cannot be written). */
void jpluginwrapper_writelist(const juce::File &file, const juce::KnownPluginList &list);
/* The text of a cache file holding the list, whose descriptions' element
 * texts are given in its order: what JUCE's own XML of the list writes. */
juce::String jpluginwrapper_listtext(const juce::KnownPluginList &list, const std::vector<juce::String> &texts);
/* Adds one description to the format's cache, written whole and atomically. */
void jpluginwrapper_adddescriptiontoxmlfile(juce::AudioPluginFormat &format, const juce::PluginDescription &d);
juce::String jpluginwrapper_createidentifierstring(juce::AudioPluginFormat *format, const juce::String &identifier,
                                                   int id);
std::unique_ptr<juce::PluginDescription> jpluginwrapper_getdescriptionfromxmlfile(
    juce::AudioPluginFormat &format, const juce::String &identifier, const juce::String &name, int id);
/* The format's scan of a file, run in a child process: a plug-in that
 * crashes or hangs there is reported by name and put on the cache's list of
 * bad files; false then, and results stay empty. */
bool jpluginwrapper_scan(juce::AudioPluginFormat &format, const juce::String &file,
                         juce::OwnedArray<juce::PluginDescription> &results);
/* A list of descriptions read from the text of a cache file: nothing when
 * the text is no such file. */
void jpluginwrapper_readlist(const juce::String &text, juce::KnownPluginList &list);
/* Decodes JUCE's base-64 form ("COUNT." then its own alphabet) strictly:
 * false, with out untouched, for any text that is not exactly that form. */
bool jpluginwrapper_decodebase64(const char *text, juce::MemoryBlock &out);
/* A plug-in file is code: its binary is loaded only when it is a regular
 * file that other users cannot write; otherwise an error names it. */
bool jpluginwrapper_checkfile(const juce::String &file);
/* The binary of a plug-in file or bundle. */
juce::File jpluginwrapper_binary(const juce::String &file);
/* Opens the binary of an existing plug-in file and finds its factory (held
 * open until the caller closes it), or null with why set; null with why empty
 * for an identifier that is no file. */
void *jpluginwrapper_openbinary(const juce::String &file, juce::String &why);

/* ---- the wrapper ---- */

/* Empties midi, then moves every record of the queue (if any) into it, its
 * length told by its status byte (1 for 0xF8..0xFC, 2 for 0xC0..0xDF, else 3). */
void jpluginwrapper_midiin(_lockfreequeue *in, juce::MidiBuffer &midi);
/* One record per event of midi, in order, into the queue (if any); a full
 * queue drops the rest. */
void jpluginwrapper_midiout(const juce::MidiBuffer &midi, _lockfreequeue *out);

class PluginWindow;

struct t_jpluginwrapper {
    object ob;
    struct Host *host; /* the C++ side */
    symbol *formatname;
    object *owner;
    juce::AudioPluginFormat *format;
    juce::AudioPluginInstance *instance;
    symbol *title;
    PluginWindow *window;
    juce::AudioProcessorEditor *editor;
    char dirty, acceptsmidi, producesmidi, listwindow, haseditor, issynth;
    long parametercount, programcount;
    long long uniqueid;
    long initialdelay;
    _hashtab *idtab;
    t_presetformatinfo *presetinfo;
    char inperform, savesuserpresets, prepared;
};

/* ---- the editor (plugineditor.cpp) ---- */

void jpluginwrapper_openeditor(t_jpluginwrapper *x, long ignored, long left, long top);
void jpluginwrapper_closeeditor(t_jpluginwrapper *x);
void jpluginwrapper_notifyclose(t_jpluginwrapper *x);
/* The vek object's active windows that are the wrapper become null. */
void jpluginwrapper_forgetactive(t_jpluginwrapper *x);
object *jpluginwrapper_geteditor(t_jpluginwrapper *x);
void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out);
/* x, y, width, height of the editor window, or 0 0 500 200 without one. */
juce::Rectangle<int> jpluginwrapper_windowrect(t_jpluginwrapper *x);
void jpluginwrapper_editorview_initclass();
/* The editor window, or null. */
juce::DocumentWindow *jpluginwrapper_window(t_jpluginwrapper *x);
