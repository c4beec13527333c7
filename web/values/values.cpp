/* Web engine values: the value itself, its text and its byte form. */
#include "web/values/values.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace vekweb {

namespace {

// The lookups return references, so a miss needs an object that outlives the call. One shared
// constant serves them all.
const Value &invalid_value()
{
    static const Value v;
    return v;
}

} // namespace

Value Value::null()
{
    Value v;
    v.m_type = ValueType::Null;
    return v;
}

// Kept in the integer field as 0 or 1, which lets getInt and the comparison treat booleans and
// integers alike.
Value Value::boolean(bool b)
{
    Value v;
    v.m_type = ValueType::Boolean;
    v.m_int = b ? 1 : 0;
    return v;
}

Value Value::integer(int32_t i)
{
    Value v;
    v.m_type = ValueType::Integer;
    v.m_int = i;
    return v;
}

Value Value::real(double d)
{
    Value v;
    v.m_type = ValueType::Double;
    v.m_double = d;
    return v;
}

Value Value::string(std::string s)
{
    Value v;
    v.m_type = ValueType::String;
    v.m_text = std::move(s);
    return v;
}

// Shares the text field with strings, so getString returns these bytes too and only the kind tells
// the two apart.
Value Value::binary(std::string bytes)
{
    Value v;
    v.m_type = ValueType::Binary;
    v.m_text = std::move(bytes);
    return v;
}

Value Value::dictionary()
{
    Value v;
    v.m_type = ValueType::Dictionary;
    return v;
}

// The entries are filled with null explicitly, because a default Value would be invalid.
Value Value::list(size_t size)
{
    Value v;
    v.m_type = ValueType::List;
    v.m_list.assign(size, null());
    return v;
}

// Falls back on getInt, so a boolean gives 0 or 1 and kinds without a number give 0. Every 32-bit
// integer is exact as a double.
double Value::getDouble() const
{
    if (m_type == ValueType::Double)
        return m_double;
    return (double)getInt();
}

size_t Value::size() const
{
    if (m_type == ValueType::List)
        return m_list.size();
    if (m_type == ValueType::Dictionary)
        return m_entries.size();
    return 0;
}

// A smaller size drops entries from the end.
void Value::resize(size_t n)
{
    if (m_type == ValueType::List)
        m_list.resize(n, null());
}

// The reference points into the list and is good only until the list is changed.
const Value &Value::at(size_t i) const
{
    return m_type == ValueType::List && i < m_list.size() ? m_list[i] : invalid_value();
}

// Setting index 3 of an empty list makes entries 0 to 2 null. The value is taken by copy, so
// passing an entry of this same list stays valid when growing moves the storage.
void Value::set(size_t i, Value v)
{
    if (m_type != ValueType::List)
        return;
    if (i >= m_list.size())
        resize(i + 1);
    m_list[i] = std::move(v);
}

void Value::append(Value v)
{
    if (m_type == ValueType::List)
        m_list.push_back(std::move(v));
}

// Needs no check of the kind, since entries are added only to dictionaries and other kinds have
// none to search.
bool Value::has(const std::string &key) const
{
    for (const auto &e : m_entries)
        if (e.first == key)
            return true;
    return false;
}

// A missing key and a stored invalid value look the same here; has tells them apart.
const Value &Value::get(const std::string &key) const
{
    for (const auto &e : m_entries)
        if (e.first == key)
            return e.second;
    return invalid_value();
}

void Value::set(const std::string &key, Value v)
{
    if (m_type != ValueType::Dictionary)
        return;
    for (auto &e : m_entries)
        if (e.first == key) {
            e.second = std::move(v);
            return;
        }
    m_entries.emplace_back(key, std::move(v));
}

// A repeated key would stay hidden behind the first, since lookups stop at the first match, yet
// still be counted and written.
void Value::appendEntry(std::string key, Value v)
{
    if (m_type == ValueType::Dictionary)
        m_entries.emplace_back(std::move(key), std::move(v));
}

// Later entries move up and keep their order. Erasing invalidates the iterator, so the loop must
// end there, and keys being unique there is no second match to look for.
void Value::remove(const std::string &key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->first == key) {
            m_entries.erase(it);
            return;
        }
}

// Kinds must match, so the integer 1 differs from the double 1. Dictionaries are compared as
// sequences, so the same entries in another order are not equal.
bool Value::operator==(const Value &o) const
{
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case ValueType::Boolean:
    case ValueType::Integer:
        return m_int == o.m_int;
    case ValueType::Double:
        // Two NaNs count as equal, so a value containing one still equals its copy.
        return m_double == o.m_double || (m_double != m_double && o.m_double != o.m_double);
    case ValueType::String:
    case ValueType::Binary:
        return m_text == o.m_text;
    case ValueType::List:
        return m_list == o.m_list;
    case ValueType::Dictionary:
        return m_entries == o.m_entries;
    default:
        return true;
    }
}

namespace {

// Lets containers at the bound itself open their bracket and replaces their entries by dots, one
// level later than the byte writer cuts.
void append_text(const Value &v, std::string &out, int depth)
{
    if (depth > kWebValueMaxDepth) {
        out += "...";
        return;
    }
    char buffer[64];
    switch (v.type()) {
    case ValueType::Invalid:
        out += "(invalid)";
        break;
    case ValueType::Null:
        out += "null";
        break;
    case ValueType::Boolean:
        out += v.getBool() ? "true" : "false";
        break;
    case ValueType::Integer:
        snprintf(buffer, sizeof buffer, "%d", (int)v.getInt());
        out += buffer;
        break;
    case ValueType::Double: {
        /* %f of a large double is long; measure first */
        int n = snprintf(nullptr, 0, "%f", v.getDouble());
        // The extra character is for the terminator snprintf writes, dropped again below. 1e20
        // takes 28 characters, but the largest doubles take over 300, far more than the fixed
        // buffer holds.
        std::string t((size_t)n + 1, '\0');
        snprintf(&t[0], t.size(), "%f", v.getDouble());
        t.resize((size_t)n);
        out += t;
        break;
    }
    case ValueType::String:
        out += '"';
        out += v.getString();
        out += '"';
        break;
    case ValueType::Binary:
        out += "(binary)";
        break;
    case ValueType::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto &e : v.entries()) {
            if (!first)
                out += ", ";
            first = false;
            out += '"';
            out += e.first;
            out += "\" : ";
            append_text(e.second, out, depth + 1);
        }
        out += '}';
        break;
    }
    case ValueType::List:
        out += '[';
        for (size_t i = 0; i < v.size(); i++) {
            if (i)
                out += ", ";
            append_text(v.at(i), out, depth + 1);
        }
        out += ']';
        break;
    default:
        out += "(unknown type)";
    }
}

void put_bytes(std::string &out, const std::string &s)
{
    bytes_put32(out, (uint32_t)s.size());
    out += s;
}

// Used by both writer and reader, so the two apply the depth bound to the same kinds.
bool is_container(ValueType t)
{
    return t == ValueType::List || t == ValueType::Dictionary;
}

/* A container at the bound is written as null, so that what is written
 * always reads back. */
void write_value(const Value &v, std::string &out, int depth)
{
    // The outermost value has depth 0. Only containers are cut at the bound; a number or string at
    // depth 1024 is still written.
    if (depth >= kWebValueMaxDepth && is_container(v.type())) {
        out += (char)ValueType::Null;
        return;
    }
    // The enumerator's number is the byte on the pipe, so renumbering the kinds would change the
    // format.
    out += (char)v.type();
    switch (v.type()) {
    case ValueType::Boolean:
        out += (char)(v.getBool() ? 1 : 0);
        break;
    case ValueType::Integer:
        // The conversion to unsigned keeps the bit pattern: -5 becomes 0xfffffffb and is written
        // as fb ff ff ff.
        bytes_put32(out, (uint32_t)v.getInt());
        break;
    case ValueType::Double: {
        double d = v.getDouble();
        // The bits are copied unchanged, so NaNs, infinities and negative zero survive. Writing
        // the low half first makes all eight bytes little-endian.
        uint64_t bits;
        memcpy(&bits, &d, 8);
        bytes_put32(out, (uint32_t)bits);
        bytes_put32(out, (uint32_t)(bits >> 32));
        break;
    }
    case ValueType::String:
    case ValueType::Binary:
        put_bytes(out, v.getString());
        break;
    case ValueType::List:
        bytes_put32(out, (uint32_t)v.size());
        for (size_t i = 0; i < v.size(); i++)
            write_value(v.at(i), out, depth + 1);
        break;
    case ValueType::Dictionary:
        bytes_put32(out, (uint32_t)v.size());
        for (const auto &e : v.entries()) {
            put_bytes(out, e.first);
            write_value(e.second, out, depth + 1);
        }
        break;
    // Invalid and null have no payload; the kind byte is the whole value.
    default:
        break;
    }
}

// A cursor over bytes it does not own. It relies on pos never exceeding size, so that size - pos
// cannot wrap; value_read sets this up and each step checks before it advances.
struct byte_reader {
    const char *data;
    size_t size, pos;
    bool take(void *to, size_t n)
    {
        if (size - pos < n)
            return false;
        memcpy(to, data + pos, n);
        pos += n;
        return true;
    }
    bool get32(uint32_t *n)
    {
        if (size - pos < 4)
            return false;
        *n = bytes_get32(data + pos);
        pos += 4;
        return true;
    }
    bool get_bytes(std::string *s)
    {
        uint32_t n;
        // The length is checked before anything is copied, so a huge claimed length fails without
        // an allocation.
        if (!get32(&n) || size - pos < n)
            return false;
        s->assign(data + pos, n);
        pos += n;
        return true;
    }
};

// Reads one value and calls itself for the entries of containers. After a failure the reader may
// stand in the middle of a value, so callers must give up and not carry on from there.
bool read_value(byte_reader &r, Value *out, int depth)
{
    unsigned char type;
    if (!r.take(&type, 1))
        return false;
    // Checked before the count is read, which also bounds the recursion on nested input.
    if (depth >= kWebValueMaxDepth && is_container((ValueType)type))
        return false;
    switch ((ValueType)type) {
    case ValueType::Invalid:
        *out = Value();
        return true;
    case ValueType::Null:
        *out = Value::null();
        return true;
    case ValueType::Boolean: {
        unsigned char b;
        // Refusing bytes above 1 leaves just one byte form for each boolean.
        if (!r.take(&b, 1) || b > 1)
            return false;
        *out = Value::boolean(b != 0);
        return true;
    }
    case ValueType::Integer: {
        uint32_t n;
        if (!r.get32(&n))
            return false;
        *out = Value::integer((int32_t)n);
        return true;
    }
    case ValueType::Double: {
        uint32_t lo, hi;
        if (!r.get32(&lo) || !r.get32(&hi))
            return false;
        // The high half is widened before the shift, because shifting a 32-bit number by 32 is
        // undefined.
        uint64_t bits = (uint64_t)lo | ((uint64_t)hi << 32);
        double d;
        memcpy(&d, &bits, 8);
        *out = Value::real(d);
        return true;
    }
    case ValueType::String:
    case ValueType::Binary: {
        std::string s;
        if (!r.get_bytes(&s))
            return false;
        *out = type == (unsigned char)ValueType::String ? Value::string(std::move(s)) : Value::binary(std::move(s));
        return true;
    }
    case ValueType::List: {
        uint32_t n;
        /* every entry takes at least one byte */
        if (!r.get32(&n) || n > r.size - r.pos)
            return false;
        // Filled locally and moved out at the end, so a failing entry leaves no half-read list in
        // the result.
        Value list = Value::list();
        for (uint32_t i = 0; i < n; i++) {
            Value e;
            if (!read_value(r, &e, depth + 1))
                return false;
            list.append(std::move(e));
        }
        *out = std::move(list);
        return true;
    }
    case ValueType::Dictionary: {
        // The five bytes are the key's 4-byte length and the value's kind byte. Dividing what is
        // left, instead of multiplying the count, avoids an overflow with large counts.
        uint32_t n;
        /* every entry takes at least five bytes */
        if (!r.get32(&n) || n > (r.size - r.pos) / 5)
            return false;
        Value dict = Value::dictionary();
        // Finds repeated keys without searching the entries each time, and so meets the condition
        // appendEntry sets.
        std::unordered_set<std::string> keys;
        for (uint32_t i = 0; i < n; i++) {
            std::string key;
            Value e;
            // The order matters: the key comes before its value in the bytes, and a repeated key
            // is refused before its value is read. The set keeps its own copy, so the key can be
            // moved afterwards.
            if (!r.get_bytes(&key) || !keys.insert(key).second || !read_value(r, &e, depth + 1))
                return false;
            dict.appendEntry(std::move(key), std::move(e));
        }
        *out = std::move(dict);
        return true;
    }
    }
    // Reached for kind bytes above 8, which no case handles.
    return false;
}

} // namespace

// Shifts make the result independent of the machine's byte order: 300 becomes 2c 01 00 00.
void bytes_put32(std::string &out, uint32_t n)
{
    char b[4] = {(char)(n & 0xff), (char)((n >> 8) & 0xff), (char)((n >> 16) & 0xff), (char)(n >> 24)};
    out.append(b, 4);
}

// Goes through unsigned char because plain char may be signed, and a byte such as 0xff would then
// spread into the higher bits. The caller must have made sure that four bytes are there.
uint32_t bytes_get32(const char *p)
{
    const unsigned char *b = (const unsigned char *)p;
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

std::string value_totext(const Value &v)
{
    std::string out;
    append_text(v, out, 0);
    return out;
}

// Appends, so several values can be written one after another into the same string.
void value_write(const Value &v, std::string &out)
{
    write_value(v, out, 0);
}

// The first check gives the reader its starting condition. The position is stored only after a
// full value was read, and bytes after it are left for the next call.
bool value_read(const char *data, size_t size, size_t *pos, Value *out)
{
    if (*pos > size)
        return false;
    byte_reader r{data, size, *pos};
    if (!read_value(r, out, 0))
        return false;
    *pos = r.pos;
    return true;
}

} // namespace vekweb
