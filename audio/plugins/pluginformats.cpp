/* The format manager, the preset kinds of each format and the per-format
 * scan caches ("<format>_Scanned_64.xml" in the preferences folder, the XML
 * of a juce::KnownPluginList), read and rewritten whole, atomically. */
#include "audio/plugins/pluginhost_internal.h"
#include "kernel/files/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// JUCE deletes this object at shutdown, and its destructor clears s_manager, so later lookups find
// no manager instead of a dangling pointer.
class FormatManager final : public juce::AudioPluginFormatManager, public juce::DeletedAtShutdown {
public:
    ~FormatManager() override;
};

FormatManager *s_manager = nullptr;
_hashtab *s_presetkinds = nullptr;

FormatManager::~FormatManager()
{
    if (s_manager == this)
        s_manager = nullptr;
}

// Builds one record per format name, once. Formats without a bank get an empty bank extension and
// a bank type of 0.
void presetkinds_setup()
{
    if (s_presetkinds)
        return;
    const struct {
        const char *format;
        char hasbank, au;
        const char *bankext, *presetext;
        t_fourcc banktype, presettype;
    } kinds[] = {
        {"VST", 1, 0, "fxb", "fxp", VEK_FOURCC('A', 'F', 'x', 'B'), VEK_FOURCC('A', 'F', 'x', 'P')},
        {"AudioUnit", 0, 1, "", "aupreset", 0, VEK_FOURCC('A', 'U', 'p', 's')},
        {"VST3", 0, 0, "", "vst3preset", 0, VEK_FOURCC('V', '3', 'p', 's')},
    };
    s_presetkinds = hashtab_new(0);
    hashtab_flags(s_presetkinds, 2);
    for (const auto &k : kinds) {
        auto *r = (t_presetformatinfo *)sysmem_newptrclear(sizeof(t_presetformatinfo));
        r->hasbank = k.hasbank;
        r->auflags[0] = r->auflags[1] = k.au;
        r->bankext = gensym(k.bankext);
        r->presetext = gensym(k.presetext);
        r->banktype = k.banktype;
        r->presettype = k.presettype;
        hashtab_storeflags(s_presetkinds, gensym(k.format), r, 2);
    }
}

/* The cache file of a format, or none without a preferences folder. */
juce::File cachefile(juce::AudioPluginFormat &format)
{
    short path = 0;
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (preferences_path(nullptr, 1, &path) != 0 || path_topathname(path, "", full) != 0)
        return {};
    size_t n = std::strlen(full);
    if (n == 0 || full[n - 1] != '/') {
        // Room is needed for the slash and the terminator: a length of VEK_PATH_MAX - 2 just fits,
        // one more is refused.
        if (n + 1 >= sizeof full)
            return {};
        full[n] = '/';
        full[n + 1] = 0;
    }
    // An empty native path counts as failure too. Callers recognise failure by the default
    // juce::File.
    if (path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !*native)
        return {};
    return juce::File(juce::String::fromUTF8(native)).getChildFile(format.getName() + "_Scanned_64.xml");
}

} // namespace

// May be called repeatedly: the default formats are added only to a newly made manager. Until it
// has run, the lookups below return null.
void jpluginwrapper_setup()
{
    if (!s_manager) {
        s_manager = new FormatManager();
        s_manager->addDefaultFormats();
    }
    presetkinds_setup();
}

juce::AudioPluginFormatManager *jpluginwrapper_formatmanager() { return s_manager; }

// Format names are compared without regard to case. The record can stay null although a format is
// returned, so callers have to test the two separately.
juce::AudioPluginFormat *jpluginwrapper_getnamedformat(symbol *name, t_presetformatinfo **record)
{
    if (record)
        *record = nullptr;
    if (!s_manager || !name)
        return nullptr;
    for (auto *f : s_manager->getFormats())
        if (f->getName().equalsIgnoreCase(juce::String::fromUTF8(name->name))) {
            void *r = nullptr;
            if (record && s_presetkinds && hashtab_lookup(s_presetkinds, name, &r) == VEK_ERR_NONE)
                *record = (t_presetformatinfo *)r;
            return f;
        }
    return nullptr;
}

// Text that does not parse, or has another root element, leaves the list as it was.
void jpluginwrapper_readlist(const juce::String &text, juce::KnownPluginList &list)
{
    if (auto xml = juce::parseXML(text))
        if (xml->hasTagName("KNOWNPLUGINS"))
            list.recreateFromXml(*xml);
}

namespace {

/* The list of a cache file as last read or written here, with the file's
 * time and size then: while they stay, the file is not read again. */
struct CachedList {
    juce::Time time;
    // -1 stands for "no file", so a new entry already agrees with a missing file and its empty
    // list is right without a read.
    juce::int64 size = -1;
    juce::KnownPluginList list;
    // the XML text of each of the list's descriptions, in its order, once made
    std::vector<juce::String> texts;
    // Needed beside texts, because an empty vector may also be the finished result for an empty
    // list.
    bool hastexts = false;
};
std::map<juce::String, std::unique_ptr<CachedList>> *s_lists = nullptr;

void forget_lists() { delete s_lists; s_lists = nullptr; }

// Has to run after a write, never before it, or the next lookup would take our own write for a
// foreign change and read the file again.
void remember(const juce::File &file, CachedList &c)
{
    c.time = file.getLastModificationTime();
    c.size = file.existsAsFile() ? file.getSize() : -1;
}

} // namespace

// The returned list belongs to the cache and must not be deleted; it lives until forget_lists runs
// at quit. The file argument is set in every case, to the default juce::File when null is
// returned.
juce::KnownPluginList *jpluginwrapper_knownplugins_forformat(juce::AudioPluginFormat &format, juce::File &file)
{
    file = cachefile(format);
    if (file == juce::File())
        return nullptr;
    if (!s_lists) {
        s_lists = new std::map<juce::String, std::unique_ptr<CachedList>>();
        quittask_install((method)forget_lists, nullptr);
    }
    auto &slot = (*s_lists)[file.getFullPathName()];
    if (!slot)
        slot = std::make_unique<CachedList>();
    juce::int64 size = file.existsAsFile() ? file.getSize() : -1;
    // Either difference triggers a reload. If a file of 5000 bytes was removed, -1 differs from
    // 5000: the list is emptied, nothing is read and the absence is remembered.
    if (size != slot->size || file.getLastModificationTime() != slot->time) {
        slot->list.clear();
        // Clearing the types does not clear the blacklist, and a missing or unreadable file would
        // otherwise leave the old one in place.
        slot->list.clearBlacklistedFiles();
        slot->texts.clear();
        slot->hastexts = false;
        if (size >= 0)
            jpluginwrapper_readlist(file.loadFileAsString(), slot->list);
        remember(file, *slot);
    }
    return &slot->list;
}

namespace {

/* The list is replaced whole but not synced: it is a cache, made again by a
 * scan when it is lost. */
void write_text(const juce::File &file, const juce::String &text)
{
    const char *utf8 = text.toRawUTF8();
    atomicfile_options options;
    options.sync = false;
    if (int e = atomicfile_write(file.getFullPathName().toStdString(), utf8, std::strlen(utf8), options))
        error("%s: could not write the plug-in list: %s", file.getFullPathName().toRawUTF8(), std::strerror(e));
}

} // namespace

void jpluginwrapper_writelist(const juce::File &file, const juce::KnownPluginList &list)
{
    auto xml = list.createXml();
    if (!xml)
        return;
    write_text(file, xml->toString());
    if (s_lists) {
        auto at = s_lists->find(file.getFullPathName());
        // Only the cache's own list object may refresh the stamp. After writing some other list
        // the old stamp stays, so the next lookup can notice the change and read the file.
        if (at != s_lists->end() && &at->second->list == &list)
            remember(file, *at->second);
    }
}

namespace {

/* An element's text as it stands inside the list's root element. */
juce::String element_text(juce::XmlElement *e)
{
    juce::XmlElement root("KNOWNPLUGINS");
    // The root takes ownership of the element and deletes it on return, which is why callers pass
    // a released pointer.
    root.addChildElement(e);
    juce::String s = root.toString(juce::XmlElement::TextFormat().withoutHeader());
    // Without a header the first line is the root's opening tag, so the cut runs from the second
    // line up to the closing tag and keeps the element's indentation and line end.
    return s.substring(s.indexOfChar('\n') + 1, s.lastIndexOf("</KNOWNPLUGINS>"));
}

} // namespace

// Joins ready-made description texts with freshly made blacklist entries, so the descriptions are
// not turned into XML again. When there are neither, the root is a single self-closing element.
juce::String jpluginwrapper_listtext(const juce::KnownPluginList &list, const std::vector<juce::String> &texts)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    const auto &bad = list.getBlacklistedFiles();
    if (texts.empty() && bad.isEmpty())
        return header + "<KNOWNPLUGINS/>\r\n";
    juce::MemoryOutputStream out;
    out << header << "<KNOWNPLUGINS>\r\n";
    for (const auto &t : texts)
        out << t;
    for (const auto &b : bad) {
        auto *e = new juce::XmlElement("BLACKLISTED");
        e->setAttribute("id", b);
        out << element_text(e);
    }
    out << "</KNOWNPLUGINS>\r\n";
    return out.toUTF8();
}

/* The list keeps the text of each description, so that an addition makes
 * the text of the one description it adds, not of all. */
void jpluginwrapper_adddescriptiontoxmlfile(juce::AudioPluginFormat &format, const juce::PluginDescription &d)
{
    juce::File file;
    juce::KnownPluginList *list = jpluginwrapper_knownplugins_forformat(format, file);
    if (!list)
        return;
    // The lookup above has just made or refreshed this entry, so indexing the map finds it.
    CachedList &c = *(*s_lists)[file.getFullPathName()];
    if (!c.hastexts) {
        c.texts.clear();
        // From here on texts[i] must describe the list's i-th type; the position found below is
        // used for both.
        for (const auto &t : list->getTypes())
            c.texts.push_back(element_text(t.createXml().release()));
        c.hastexts = true;
    }
    // as the list's addType: the first duplicate is replaced, else it goes first
    juce::String text = element_text(d.createXml().release());
    // Taken before addType, which changes the list. With types A, B, a duplicate of B gives at = 1
    // and replaces texts[1]; a new D gives at = -1 and texts become D, A, B.
    const auto types = list->getTypes();
    int at = -1;
    for (int i = 0; i < types.size() && at < 0; i++)
        if (types.getReference(i).isDuplicateOf(d))
            at = i;
    list->addType(d);
    if (at >= 0)
        c.texts[(size_t)at] = text;
    else
        c.texts.insert(c.texts.begin(), text);
    write_text(file, jpluginwrapper_listtext(*list, c.texts));
    remember(file, c);
}

// Makes only the tail of a JUCE identifier string, the hash of the file or identifier and the id
// in hex, since JUCE matches by that ending. An id of 255 ends in "-ff".
juce::String jpluginwrapper_createidentifierstring(juce::AudioPluginFormat *, const juce::String &identifier, int id)
{
    return "-" + juce::String::toHexString(identifier.hashCode()) + "-" + juce::String::toHexString(id);
}

// Tries the identifier, then the name, then a looser match for Audio Units. Each step accepts only
// listings still up to date, so a plug-in changed since its scan is not described from old data.
std::unique_ptr<juce::PluginDescription> jpluginwrapper_getdescriptionfromxmlfile(
    juce::AudioPluginFormat &format, const juce::String &identifier, const juce::String &name, int id)
{
    juce::File file;
    juce::KnownPluginList *cached = jpluginwrapper_knownplugins_forformat(format, file);
    if (!cached)
        return nullptr;
    const juce::KnownPluginList &list = *cached;
    if (identifier.isNotEmpty() && list.isListingUpToDate(identifier, format)) {
        // A non-zero id makes this answer final: if no type matches, null is returned and the
        // later steps are not tried.
        if (id != 0)
            return list.getTypeForIdentifierString(jpluginwrapper_createidentifierstring(&format, identifier, id));
        if (auto d = list.getTypeForFile(identifier))
            return d;
    }
    if (name.isNotEmpty() && list.isListingUpToDate(name, format))
        if (auto d = list.getTypeForFile(name))
            return d;
    int slash = identifier.indexOfChar('/');
    if (identifier.startsWith("AudioUnit:") && slash >= 0) {
        // The tail starts at the first slash and includes it, so the part before it may differ:
        // "AudioUnit:X/a,b,c" also finds "AudioUnit:Y/a,b,c".
        juce::String tail = identifier.substring(slash);
        for (const auto &t : list.getTypes())
            if (t.fileOrIdentifier.startsWith("AudioUnit:") && t.fileOrIdentifier.endsWith(tail)
                && list.isListingUpToDate(t.fileOrIdentifier, format))
                return std::make_unique<juce::PluginDescription>(t);
    }
    return nullptr;
}

bool jpluginwrapper_checkfile(const juce::String &file)
{
    juce::File f(file), binary = jpluginwrapper_binary(file);
    // For a bundle this tests both the folder and the binary inside it; for a plain file both
    // paths are the same.
    for (const juce::File &g : {f, binary}) {
        struct stat st;
        if (stat(g.getFullPathName().toRawUTF8(), &st) != 0) {
            error("%s: refusing to load the plug-in: %s", g.getFullPathName().toRawUTF8(), std::strerror(errno));
            return false;
        }
        // One write bit for group or others is enough to refuse: mode 0775 fails, 0755 passes.
        if (st.st_mode & (S_IWGRP | S_IWOTH)) {
            error("%s: refusing to load the plug-in: writable by other users", g.getFullPathName().toRawUTF8());
            return false;
        }
    }
    return external_checkfile(binary.getFullPathName().toRawUTF8()) == 0;
}

// A folder Foo.vst3 leads to Foo.vst3/Contents/x86_64-linux/Foo.so. Anything that is not a folder,
// a missing path included, is returned as it is.
juce::File jpluginwrapper_binary(const juce::String &file)
{
    juce::File f(file);
    if (!f.isDirectory())
        return f;
    return f.getChildFile("Contents").getChildFile("x86_64-linux").getChildFile(f.getFileNameWithoutExtension() + ".so");
}

// Null with an empty why means the path does not exist; null with text gives the reason. A
// returned handle is the caller's to close.
void *jpluginwrapper_openbinary(const juce::String &file, juce::String &why)
{
    why = {};
    if (!juce::File(file).exists())
        return nullptr;
    void *h = dlopen(jpluginwrapper_binary(file).getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);
    if (!h) {
        // dlerror may return null, and its text lasts only until the next dl call, so it is copied
        // at once.
        const char *e = dlerror();
        why = juce::String::fromUTF8(e ? e : "the plug-in's binary does not load");
        return nullptr;
    }
    if (!dlsym(h, "GetPluginFactory")) {
        why = "the plug-in's binary has no plug-in factory";
        dlclose(h);
        return nullptr;
    }
    return h;
}

// Reads JUCE's own form, a decimal byte count, a dot and then characters of 6 bits each. The out
// block is assigned only on success and keeps its content on failure.
bool jpluginwrapper_decodebase64(const char *text, juce::MemoryBlock &out)
{
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    if (!text || !*text)
        return false;
    const char *p = text;
    size_t size = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Tested before the multiplication, so a long row of digits cannot overflow size.
        if (size > (size_t)1 << 40)
            return false;
        size = size * 10 + (size_t)(*p - '0');
    }
    if (p == text || *p != '.')
        return false;
    p++;
    size_t chars = std::strlen(p);
    // The character count must be the bit count divided by 6, rounded up: 4 bytes are 32 bits, (32
    // + 5) / 6 = 6 characters.
    if (chars != (size * 8 + 5) / 6 || size > (size_t)1 << 31)
        return false;
    for (size_t i = 0; i < chars; i++)
        if (!std::strchr(alphabet, p[i]) || !p[i])
            return false;
    // Encoding the result again also refuses a count with leading zeros: "03." would come back as
    // "3.".
    juce::MemoryBlock block;
    // unused bits set in the last character would decode all the same: refused
    if (!block.fromBase64Encoding(juce::StringRef(text)) || block.getSize() != size
        || block.toBase64Encoding() != juce::String(text))
        return false;
    out = std::move(block);
    return true;
}
