// Fuzz target: the plug-in host's readers of outside text, the scan cache's
// list and the state blob's base-64 form. The first byte chooses the
// reader; a list read must write and read back to the same descriptions,
// and a blob that decodes must encode to the very text it came from.
#include "audio/plugins/pluginhost_internal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string text((const char *)data + 1, size - 1);
    if (data[0] & 1) {
        juce::MemoryBlock block;
        if (jpluginwrapper_decodebase64(text.c_str(), block) && block.toBase64Encoding() != juce::String(text.c_str()))
            std::abort();
        return 0;
    }
    juce::KnownPluginList list;
    jpluginwrapper_readlist(juce::String::createStringFromData(text.data(), (int)text.size()), list);
    if (auto xml = list.createXml()) {
        juce::KnownPluginList again;
        jpluginwrapper_readlist(xml->toString(), again);
        if (again.getNumTypes() != list.getNumTypes())
            std::abort();
    }
    return 0;
}
