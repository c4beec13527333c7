/* Web engine values: the nine kinds a page and the engine program exchange,
 * their conversion to and from the kernel's atoms and dictionaries, their
 * text for logging, and their byte form on the engine pipe.
 *
 * A value is a plain C++ value (copies are deep). Nesting is bounded: a
 * conversion stops at kWebValueMaxDepth, putting null (engine side) or the
 * empty atom (kernel side) where deeper data would go, and the byte reader
 * refuses deeper input. */
#pragma once

#include "kernel/vek.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vekweb {

/* The kinds, numbered as the engine numbers them. */
enum class ValueType : uint8_t {
    Invalid = 0,
    Null = 1,
    Boolean = 2,
    Integer = 3, /* 32-bit signed */
    Double = 4,
    String = 5,  /* UTF-8 */
    Binary = 6,
    Dictionary = 7, /* string keys, in insertion order */
    List = 8,
};

/* The deepest nesting a conversion follows and the byte reader accepts,
 * the same bound as the JSON reader's. */
constexpr int kWebValueMaxDepth = 1024;

class Value {
public:
    Value() = default; /* invalid */
    static Value null();
    static Value boolean(bool b);
    static Value integer(int32_t i);
    static Value real(double d);
    static Value string(std::string s);
    static Value binary(std::string bytes);
    static Value dictionary();
    static Value list(size_t size = 0); /* entries null */

    ValueType type() const { return m_type; }
    bool isNull() const { return m_type == ValueType::Null; }

    bool getBool() const { return m_type == ValueType::Boolean && m_int != 0; }
    int32_t getInt() const { return m_type == ValueType::Integer || m_type == ValueType::Boolean ? m_int : 0; }
    double getDouble() const;
    /* the text of a string, the bytes of a binary, else empty */
    const std::string &getString() const { return m_text; }

    /* lists (a no-op or an invalid value on other kinds) */
    size_t size() const; /* entries of a list or dictionary */
    void resize(size_t n);  /* new entries null */
    const Value &at(size_t i) const;
    void set(size_t i, Value v); /* grows the list when needed */
    void append(Value v);

    /* dictionaries */
    const std::vector<std::pair<std::string, Value>> &entries() const { return m_entries; }
    bool has(const std::string &key) const;
    const Value &get(const std::string &key) const; /* invalid when missing */
    void set(const std::string &key, Value v);      /* replaces an existing entry in place */
    /* appends without looking for the key: only for a key known to be new */
    void appendEntry(std::string key, Value v);
    void remove(const std::string &key);

    bool operator==(const Value &o) const;
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    ValueType m_type = ValueType::Invalid;
    int32_t m_int = 0;
    double m_double = 0;
    std::string m_text;
    std::vector<Value> m_list;
    std::vector<std::pair<std::string, Value>> m_entries;
};

/* Text for logging: "null", "true", 12, 2.500000, "text" (unescaped),
 * {"a" : 1, "b" : [1, 2]}, "(binary)", "(invalid)". */
std::string value_totext(const Value &v);

/* Byte form: one kind byte, then the payload (integer 4 bytes and double 8
 * bytes little-endian, string and binary a 4-byte length and the bytes,
 * list a 4-byte count and the entries, dictionary a 4-byte count and the
 * key strings each followed by its value). */
void value_write(const Value &v, std::string &out);
/* Lists and dictionaries kWebValueMaxDepth deep are written as null, so
 * that everything written reads back. */
/* Reads one value from data[*pos..size); on success advances *pos. Every
 * length and count is checked against what is left before use; false for
 * a short or malformed value or one nested deeper than the writer writes
 * (then *out is unspecified). */
bool value_read(const char *data, size_t size, size_t *pos, Value *out);
/* The 4-byte little-endian numbers of the byte form. */
void bytes_put32(std::string &out, uint32_t n);
uint32_t bytes_get32(const char *p);

/* Kernel atoms and dictionaries. */

/* Writes the atoms into the list from start on, growing it (with null
 * entries) when it is shorter than start + count. Longs keep their low 32
 * bits, floats are doubles, symbols and string objects strings, atom
 * arrays lists and dictionaries dictionaries; other atoms leave the entry
 * as it was. */
void webvalue_setlistfromatoms(long count, const atom *atoms, Value &list, long start);
/* Fills the engine dictionary from the kernel dictionary by the same rules
 * (a string object without text makes no entry). */
void webvalue_setdictionaryfromvek(_dictionary *d, Value &dict);
/* Clears the kernel dictionary and fills it from the engine dictionary. */
void webvalue_setvekdictionary(const Value &dict, _dictionary *d);
/* One entry as an atom: booleans and integers longs, doubles floats,
 * strings symbols, dictionaries new dictionaries, lists new atom arrays
 * that own their objects; null, binary, invalid and missing the empty
 * atom. The caller owns the objects. */
void webvalue_atomfromvalue(const Value &v, atom *a);
void webvalue_atomfromlist(const Value &list, long index, atom *a);
void webvalue_atomfromdictionary(const Value &dict, const std::string &key, atom *a);
/* A new atom vector (sysmem_newptr) of the entries from first on (first
 * beyond the size gives none). Free with webvalue_freeatoms. */
void webvalue_atomsfromlist(const Value &list, long first, long *count, atom **atoms);
/* Replaces dictionary and atom-array atoms by the symbol "dictionary" and
 * the name of a registered dictionary (an atom array under "array"). */
void webvalue_namedreferences(long *count, atom **atoms);
/* Frees an atom vector, its objects and the registered dictionaries it
 * names. */
void webvalue_freeatoms(long count, atom *atoms);

} // namespace vekweb
