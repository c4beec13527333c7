/* The hosting tests' own plug-in: stereo in and out (mono offered too), one
 * gain parameter applied in both precisions, MIDI in echoed to MIDI out, one
 * named program, its gain as its state, and an editor of its own. */
#include <juce_audio_processors/juce_audio_processors.h>

namespace {

// Scales whatever audio the host passes by one gain parameter and leaves the MIDI buffer as it
// came, so the input events are also the output events. The parameter object holds the only copy
// of the gain: both processing overloads, the saved state and a restore go through it. Hosts enter
// through createPluginFilter, and the processor makes its fixed-size editor on request.
class TestEditor final : public juce::AudioProcessorEditor {
public:
    explicit TestEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p) { setSize(320, 120); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff204060)); }
};

class TestGain final : public juce::AudioProcessor {
public:
    TestGain()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // The processor base class takes ownership of the parameter, so this pointer stays valid
        // as long as the processor and is not deleted here. The default of 1.0 passes audio
        // unchanged.
        addParameter(gain = new juce::AudioParameterFloat(juce::ParameterID("gain", 1), "Gain",
                         juce::NormalisableRange<float>(0.0f, 1.0f), 1.0f,
                         juce::AudioParameterFloatAttributes().withLabel("x")));
    }

    const juce::String getName() const override { return "VekTestGain"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return true; }

    // Input and output are checked separately, so mono in with stereo out passes too; a disabled
    // main bus does not.
    bool isBusesLayoutSupported(const BusesLayout& layout) const override
    {
        const auto ok = [](const juce::AudioChannelSet &s) {
            return s == juce::AudioChannelSet::stereo() || s == juce::AudioChannelSet::mono();
        };
        return ok(layout.getMainInputChannelSet()) && ok(layout.getMainOutputChannelSet());
    }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.applyGain(gain->get()); }
    void processBlock(juce::AudioBuffer<double>& b, juce::MidiBuffer&) override { b.applyGain(gain->get()); }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new TestEditor(*this); }

    int getNumPrograms() override { return 2; }
    int getCurrentProgram() override { return program; }
    // Out-of-range indexes are clamped: 7 selects 1 and -3 selects 0.
    void setCurrentProgram(int index) override { program = juce::jlimit(0, 1, index); }
    const juce::String getProgramName(int index) override { return index == 0 ? "First" : index == 1 ? "Second" : ""; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        // The state is four bytes, one float; false makes the stream replace what dest held
        // instead of appending.
        juce::MemoryOutputStream(dest, false).writeFloat(gain->get());
    }
    void setStateInformation(const void* data, int size) override
    {
        // Data shorter than one float leaves the gain as it is.
        if (size >= 4)
            *gain = juce::MemoryInputStream(data, (size_t)size, false).readFloat();
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    int program = 0;
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TestGain(); }
