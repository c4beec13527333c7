// The editors' tests' fixture (see editortest.h).
#include "editors/tests/editortest.h"

#include "graphics/font.h"
#include "style/jcolortheme.h"
#include "tests/support/kernel.h"

#include <cstddef>
#include <memory>

namespace editortest {
namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jfont_init();
        short folder = path_new_from_folder(VEK_TEST_SOURCE_DIR "/app/interfaces");
        ASSERT_NE(folder, 0);
        jcolor_interface_fromfile("vekcolors.json", folder);
    }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR);
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

vekclass *s_owner = nullptr;

void owner_paste(Owner *x, object *) { x->heard->push_back("paste"); }
void owner_finddone(Owner *x) { x->heard->push_back("finddoneclicked"); }

} // namespace

Owner *owner_new(const char *syntax)
{
    if (!s_owner) {
        s_owner = class_new("edtestowner", nullptr, nullptr, sizeof(Owner), nullptr, 0L);
        class_addattr(s_owner, attr_offset_new("syntax", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                               (long)offsetof(Owner, syntax)));
        class_addattr(s_owner, attr_offset_new("dirty", VEK_SYM("char"), 0, nullptr, nullptr,
                                               (long)offsetof(Owner, dirty)));
        class_addmethod(s_owner, (method)owner_paste, "paste", ATOM_CANT, 0L);
        class_addmethod(s_owner, (method)owner_finddone, "finddoneclicked", 0L);
        class_register(gensym("nobox"), s_owner);
    }
    auto *x = (Owner *)object_alloc(s_owner);
    x->syntax = gensym(syntax);
    x->dirty = 0;
    x->heard = new std::vector<std::string>();
    return x;
}

void owner_free(Owner *o)
{
    delete o->heard;
    object_free(o);
}

std::vector<std::string> tokens(juce::CodeTokeniser &t, const juce::String &text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    juce::CodeDocument::Iterator it(doc);
    std::vector<std::string> out;
    for (int guard = 0; guard < 10000; ++guard) {
        it.skipWhitespace();
        const int start = it.getPosition();
        if (it.isEOF())
            break;
        const int kind = t.readNextToken(it);
        const int end = it.getPosition();
        if (end <= start) {
            out.push_back("stuck");
            break;
        }
        out.push_back(std::to_string(kind) + ":" + doc.getTextBetween({doc, start}, {doc, end}).toStdString());
    }
    return out;
}

} // namespace editortest
