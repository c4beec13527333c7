// Helpers of the look-and-feel tests: the toolkit started once for the
// program, an image to paint into with the software renderer, and a colour
// source that tests change between paints.
#pragma once
#include "ui/shellui/namedcolour.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace looktest {

class Environment : public ::testing::Environment {
public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce_.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
inline ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// A theme of its own while alive: names it holds answer its colours, the
// others the built-in defaults.
class Theme {
public:
    Theme() { vek_named_colour_setsource(&Theme::lookup); }
    ~Theme()
    {
        vek_named_colour_setsource(nullptr);
        colours().clear();
    }
    void set(const std::string &name, juce::Colour c) { colours()[name] = c; }

private:
    static std::map<std::string, juce::Colour> &colours()
    {
        static std::map<std::string, juce::Colour> c;
        return c;
    }
    static bool lookup(symbol *name, juce::Colour &out)
    {
        auto it = colours().find(name->name);
        if (it == colours().end())
            return vek_named_colour_default(name, out);
        out = it->second;
        return true;
    }
};

// A transparent ARGB image and a context over it.
struct Canvas {
    Canvas(int w, int h) : image(juce::Image::ARGB, w, h, true), g(image) {}
    juce::Colour at(int x, int y) const { return image.getPixelAt(x, y); }
    // The first column from the left holding a pixel of more than half alpha.
    int firstInkColumn() const
    {
        for (int x = 0; x < image.getWidth(); x++)
            for (int y = 0; y < image.getHeight(); y++)
                if (image.getPixelAt(x, y).getAlpha() > 128)
                    return x;
        return -1;
    }
    bool blank() const { return firstInkColumn() < 0; }
    juce::Image image;
    juce::Graphics g;
};

// Colours match channel by channel within a small tolerance.
inline bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

} // namespace looktest
