/* Shared by the reference lists: the row record, sections filtered by a
 * text, and the list component the boxes hand to their patcher views. */
#pragma once
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "ui/dataview/HierarchicalListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/* One row of the lists ("obc_objectinfo", nobox). */
struct t_objectinfo {
    object ob;
    symbol *name;
    symbol *classnamespace; /* null: none */
    symbol *dragrole;
    symbol *digest;         /* null: none */
    long marked;
    _dictionary *info;      /* not owned */
    symbol *displayname;    /* null: none */
    symbol *link;           /* null: none */
};

/* Registers "obc_objectinfo" once. */
void objectinfo_initclass();
t_objectinfo *objectinfo_new(symbol *name, symbol *role, symbol *digest);
/* Display name, digest, link and name space from the item's entry of a
 * section dictionary. */
void objectinfo_getdocinfo(t_objectinfo *x, _dictionary *section);
/* Opens what the item stands for: a document, an object's help, a link. */
void objectinfo_open(t_objectinfo *x);
/* The digest, looked up in the reference information when the item has
 * none (kept with that information). */
symbol *objectinfo_digest(t_objectinfo *x);
/* The file-kind icon of a kind (a null image without one). */
juce::Image objectinfo_icon(symbol *kind);
/* The item as the only source of a new drag, in string form. */
juce::String objectinfo_dragtext(t_objectinfo *x);

/* A section of a filtered list: items marked by the last filter. */
struct t_refsection {
    symbol *name;
    symbol *title;
    long marked = 0;
    std::vector<t_objectinfo *> items; /* owned */
    char open = 1;
    char showsall = 0;
    ~t_refsection();
    /* The r-th marked item, or null. */
    t_objectinfo *marked_item(int r) const;
};

/* Marks in each section the items passing the test and counts them. A
 * text is cut at 63 bytes, at a character boundary. */
void refsections_filter(std::vector<std::unique_ptr<t_refsection>> &sections, const char *text, bool startswith,
                        bool digests);
/* Copies text into a 64-byte field, cut at a character boundary. */
void reflist_copytext(char *field, const char *text);

/* The model of a reference list. */
class RefListModel : public HierarchicalListBoxModel {
public:
    /* The header's title as painted. */
    virtual juce::String headerTitle(void *section) { return getSectionHeaderName(section); }
};

/* A list component: the sectioned list box over a model, filling it. */
class RefListComponent : public juce::Component {
public:
    explicit RefListComponent(std::unique_ptr<RefListModel> model);
    ~RefListComponent() override;
    void resized() override;
    HierarchicalListBox &list() { return *list_; }
    RefListModel &model() { return *model_; }
    bool firstFillPending = true;

private:
    std::unique_ptr<RefListModel> model_;
    std::unique_ptr<HierarchicalListBox> list_;
};

/* A box of class c with flags 67 from creation atoms holding a dictionary
 * (*d); null without one. */
_jbox *reflist_newbox(vekclass *c, long argc, atom *argv, _dictionary **d);
/* The methods every list box answers (notify, the view messages but
 * "newpatcherview" and "freepatcherview", "patching_rect"). */
void reflist_boxclass(vekclass *c);
/* Hands a component to a patcher view. */
void reflist_contain(_jbox *box, object *view, juce::Component *c);
/* Shared painting of a row with the look's row painter. */
void reflist_paintrow(juce::Graphics &g, int w, int h, bool selected, bool odd, const juce::Font &font,
                      const juce::Image &icon, const juce::String &text, const juce::String &detail);

/* Replaces a refbar's sections by the ten of a class's reference
 * information (what creation does with the information it finds). */
void refbar_fromreference(object *refbar, _dictionary *info);
