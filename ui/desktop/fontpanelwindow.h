/* The application's font panel "Fonts" (fontpanelwindow.cpp): family,
 * typeface and size columns in a floating document window, reporting the
 * user's choice through the vek object's "fontpanelfontname" and
 * "fontpanelfontsize". It serves the font panel object as its platform
 * panel. */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/* Strings shown in a list box, each through a display translator; reports
 * a selection made by the user (not one made while updating). */
class StringArrayListBoxModel : public juce::ListBoxModel {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onIemSelected(StringArrayListBoxModel *model, const juce::String &text) = 0;
    };
    using Translator = std::function<juce::String(const juce::String &)>;
    static juce::String NullTranslator(const juce::String &s) { return s; }

    explicit StringArrayListBoxModel(juce::ListBox &box);
    ~StringArrayListBoxModel() override;
    int getNumRows() override { return strings.size(); }
    void paintListBoxItem(int row, juce::Graphics &, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRow) override;
    int findNextRowClosestToString(const juce::String &prefix) const;

    /* Replaces the strings and refreshes the list without reports. */
    void setStrings(const juce::StringArray &s, Translator t = NullTranslator);
    /* Selects the first row equal to text (none when absent), without reports. */
    void selectExactly(const juce::String &text);
    const juce::StringArray &getStrings() const { return strings; }
    juce::String translated(int row) const;
    void addListener(Listener *l) { listeners.push_back(l); }
    void setFont(const juce::Font &f) { font = f; }

    juce::ListBox &box;
    bool updating = false;

private:
    juce::StringArray strings;
    Translator translator = NullTranslator;
    std::vector<Listener *> listeners;
    juce::Font font;
};

class FontPanelListBox : public juce::ListBox {
public:
    FontPanelListBox();
    bool keyPressed(const juce::KeyPress &) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

private:
    juce::uint32 lastKeyTime = 0;
    juce::String prefix;
};

class FontPanelSlider : public juce::Slider {
public:
    FontPanelSlider();
    void paint(juce::Graphics &) override;
    bool keyPressed(const juce::KeyPress &) override;
};

class FontPanelComponent : public juce::Component,
                           public StringArrayListBoxModel::Listener,
                           public juce::Slider::Listener,
                           public juce::Label::Listener {
public:
    FontPanelComponent();
    ~FontPanelComponent() override;

    void setSelection(const juce::String &family, const juce::String &typeface, float size, bool fixedWidthOnly);
    void handleFontChange(const juce::String &family, const juce::String &typeface, bool notify, float size);
    void setFixedWidthOnly(bool fixedOnly);
    void initColors();

    void paint(juce::Graphics &) override;
    void resized() override;
    void onIemSelected(StringArrayListBoxModel *model, const juce::String &text) override;
    void sliderValueChanged(juce::Slider *) override;
    void editorShown(juce::Label *, juce::TextEditor &) override;
    void labelTextChanged(juce::Label *) override;

    FontPanelListBox familyList, typefaceList, sizeList;
    juce::Label sizeField;
    FontPanelSlider sizeSlider;
    StringArrayListBoxModel familyModel{familyList}, typefaceModel{typefaceList}, sizeModel{sizeList};
    juce::String currentFamily, currentTypeface;
    float currentSize = 0;

private:
    bool fixedWidthOnly = false;
    juce::StringArray allFamilies, fixedWidthFamilies;
    juce::StretchableLayoutManager layout;
    juce::Font listFont;
    juce::Label familyLabel, typefaceLabel, sizeLabel;
};

VEK_BEGIN_C
VEK_API void jucefontpanel_show(long visible);
VEK_API long jucefontpanel_isvisible(void);
VEK_API void jucefontpanel_setselection(symbol *name, void *reserved, long fixedwidthonly, long mixedbits, double size);
VEK_END_C

/* The panel's component, or null before it was first shown. */
FontPanelComponent *jucefontpanel_component(void);
/* Installs the panel as the font panel object's platform panel. */
void jucefontpanel_install(void);
