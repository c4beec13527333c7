/* Page values as engine values: booleans, numbers (integers where the
 * number is a 32-bit integer, signed or unsigned), strings, arrays as
 * lists and other objects, functions included, as dictionaries of their
 * own enumerable properties; dates, array buffers, null and undefined are
 * null. A value met again on its own path (a cycle) is null, and the whole
 * result is bounded in depth and in the number of values. */
#include "web/render/helper.h"

#include <cmath>
#include <vector>

namespace vekhelper {

using vekweb::Value;

namespace {

constexpr long kMaxValues = 1 << 20;

struct converter {
    long budget = kMaxValues;
    std::vector<JSCValue *> path;

    Value number(JSCValue *v)
    {
        double d = jsc_value_to_double(v);
        if (std::isfinite(d) && d == std::floor(d) && !(d == 0 && std::signbit(d))) {
            if (d >= INT32_MIN && d <= INT32_MAX)
                return Value::integer((int32_t)d);
            if (d >= 0 && d <= UINT32_MAX)
                return Value::integer((int32_t)(uint32_t)d);
        }
        return Value::real(d);
    }

    Value convert(JSCValue *v, int depth)
    {
        if (--budget < 0 || depth > vekweb::kWebValueMaxDepth)
            return Value::null();
        if (jsc_value_is_boolean(v))
            return Value::boolean(jsc_value_to_boolean(v));
        if (jsc_value_is_number(v))
            return number(v);
        if (jsc_value_is_string(v)) {
            char *text = jsc_value_to_string(v);
            Value s = Value::string(text ? text : "");
            g_free(text);
            return s;
        }
        if (!jsc_value_is_object(v) || jsc_value_object_is_instance_of(v, "Date") || jsc_value_is_array_buffer(v))
            return Value::null();
        /* the same object reached again on its own path (the context keeps
         * one wrapper per page object) */
        for (JSCValue *p : path)
            if (p == v)
                return Value::null();
        path.push_back(v);
        Value out;
        if (jsc_value_is_array(v)) {
            JSCValue *length = jsc_value_object_get_property(v, "length");
            double n = length ? jsc_value_to_double(length) : 0;
            if (length)
                g_object_unref(length);
            out = Value::list();
            for (guint i = 0; i < n && budget > 0; i++) {
                JSCValue *e = jsc_value_object_get_property_at_index(v, i);
                out.append(convert(e, depth + 1));
                g_object_unref(e);
            }
        } else {
            out = Value::dictionary();
            gchar **keys = jsc_value_object_enumerate_properties(v);
            for (gchar **k = keys; k && *k && budget > 0; k++) {
                JSCValue *e = jsc_value_object_get_property(v, *k);
                out.set(*k, convert(e, depth + 1));
                g_object_unref(e);
            }
            g_strfreev(keys);
        }
        path.pop_back();
        return out;
    }
};

} // namespace

Value js_to_value(JSCValue *value)
{
    converter c;
    return c.convert(value, 0);
}

} // namespace vekhelper
