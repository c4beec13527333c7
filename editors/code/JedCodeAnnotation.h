/* Error and warning markers on the lines of a code editor: a round "!"
 * at the start of the line and the message right-aligned after the line's
 * text; a click on the "!" hides or shows the message. The annotation
 * component holds the code editor and its annotations. Annotations stay on
 * their line number and follow scrolling and font changes. Main thread
 * only. */
#ifndef VEK_EDITORS_CODE_JEDCODEANNOTATION_H
#define VEK_EDITORS_CODE_JEDCODEANNOTATION_H
#include "editors/code/JedCodeEditorComponent.h"

#include <memory>
#include <vector>

class JedCodeAnnotationComponent;

class JedCodeAnnotationButtonComponent : public juce::Component {
public:
    explicit JedCodeAnnotationButtonComponent(JedCodeAnnotationComponent &owner) : owner_(owner) {}
    bool isExpanded() const { return expanded_; }
    /* Hides or shows the message (a click on the button). */
    void toggle();
    void paint(juce::Graphics &g) override;
    void mouseUp(const juce::MouseEvent &e) override;
    std::function<void()> onToggle;

private:
    JedCodeAnnotationComponent &owner_;
    bool expanded_ = true;
};

class JedCodeAnnotation;

class JedCodeAnnotationLineComponent : public juce::Component {
public:
    explicit JedCodeAnnotationLineComponent(JedCodeAnnotation &a) : annotation_(a) {}
    void paint(juce::Graphics &g) override;
    bool hitTest(int, int) override { return false; }

private:
    JedCodeAnnotation &annotation_;
};

class JedCodeAnnotation : public JedCodeEditorComponent::JedListener {
public:
    enum Type { error = 0, warning = 1 };
    JedCodeAnnotation(JedCodeAnnotationComponent &owner, int type, const juce::String &message, int line,
                      int column);
    ~JedCodeAnnotation() override;

    void setDescription(const juce::String &description);
    /* Shows the marker when its line is on screen, hides it otherwise. */
    void updateComponents();
    void codeEditorFirstLineChanged() override { updateComponents(); }
    void codeEditorFontChanged() override { updateComponents(); }

    int getType() const { return type_; }
    int getLine() const { return line_; }
    int getColumn() const { return column_; }
    const juce::String &getMessage() const { return message_; }
    const juce::String &getDescription() const { return description_; }
    bool hasDescription() const { return hasDescription_; }
    JedCodeAnnotationButtonComponent &getButton() { return *button_; }
    JedCodeAnnotationLineComponent &getLineComponent() { return *lineComponent_; }
    JedCodeAnnotationComponent &getOwner() { return owner_; }

private:
    friend class JedCodeAnnotationComponent;
    JedCodeAnnotationComponent &owner_;
    std::unique_ptr<JedCodeAnnotationButtonComponent> button_;
    std::unique_ptr<JedCodeAnnotationLineComponent> lineComponent_;
    std::unique_ptr<juce::Component> lineButton_;   /* added hidden, never shown */
    int type_;
    juce::String message_, description_;
    bool hasDescription_ = false;
    int line_, column_;
};

class JedCodeAnnotationComponent : public juce::Component, public JedCodeEditorComponent::JedListener {
public:
    JedCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeAnnotationComponent() override;

    JedCodeEditorComponent &getEditor() { return *editor_; }
    JedCodeAnnotation *addAnnotation(int type, const juce::String &text, int line, int column);
    void clearAnnotations();
    int getNumAnnotations() const { return (int)annotations_.size(); }
    JedCodeAnnotation *getAnnotation(int i) { return annotations_[(size_t)i].get(); }

    void resized() override;
    void codeEditorFontChanged() override;

private:
    std::unique_ptr<JedCodeEditorComponent> editor_;
    std::vector<std::unique_ptr<JedCodeAnnotation>> annotations_;
};

/* Adds the annotation a "seterror" dictionary describes: "type" ("warning"
 * or else an error), "line" (from 1, default 1), "col" (default -1), "msg",
 * and "description", shown instead of the message when not empty. */
JedCodeAnnotation *annotation_component_add_annotation_to_editor(JedCodeAnnotationComponent *c, _dictionary *d);
#endif
