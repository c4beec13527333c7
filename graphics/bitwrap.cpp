/* The resampler. Contributor lists (source index, weight) are built once
 * per destination column and row; the work is one horizontal pass over the
 * source rows into floats and one vertical pass into bytes. The exported
 * filters are read from tables of 16,384 samples per unit of distance,
 * interpolated linearly, each built at the first use of its filter (the
 * seven would hold 700 KB from start-up in a run that never resamples);
 * other filter functions are called directly. Source indices outside the
 * image are mirrored about the edge and then held inside it. */
#include "graphics/bitwrap.h"
#include "kernel/post.h"
#include <cmath>
#include <mutex>
#include <vector>

static const double kPi = 3.14159265358979323846;
static const int kSamplesPerUnit = 16384;

double bitwrap_filter_filter(double x)
{
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double bitwrap_box_filter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double bitwrap_triangle_filter(double x)
{
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}

double bitwrap_bell_filter(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    return x < 1.5 ? 0.5 * (x - 1.5) * (x - 1.5) : 0;
}

double bitwrap_bspline_filter(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    return x < 2 ? (2 - x) * (2 - x) * (2 - x) / 6 : 0;
}

double bitwrap_mitchell_filter(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return (7 * x * x * x - 12 * x * x + 16.0 / 3.0) / 6;
    return x < 2 ? (-7.0 / 3.0 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3.0) / 6 : 0;
}

static double sinc(double t) { return t == 0 ? 1 : std::sin(kPi * t) / (kPi * t); }

double bitwrap_lanczos3_filter(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

t_bitwrap_filter bitwrap_filter_default(const t_bitwrap_bitmap *, const t_bitwrap_bitmap *)
{
    return bitwrap_mitchell_filter;
}

long bitwrap_wrap_gworld(void *)
{
    bug("bitwrap_wrap_gworld: no longer supported");
    return 1;
}

namespace {
struct filter_entry {
    t_bitwrap_filter fn;
    double support;
    bool tabled;               /* symmetric and continuous: read from the table */
    std::vector<float> table;  /* w(|x|) at |x| = i / kSamplesPerUnit */
};

filter_entry s_filters[] = {
    {bitwrap_filter_filter, 1, true, {}},    {bitwrap_box_filter, 0.5, false, {}},
    {bitwrap_triangle_filter, 1, true, {}},  {bitwrap_bell_filter, 1.5, true, {}},
    {bitwrap_bspline_filter, 2, true, {}},   {bitwrap_mitchell_filter, 2, true, {}},
    {bitwrap_lanczos3_filter, 3, true, {}},
};
std::mutex s_tables_lock;
long s_table_builds = 0;
} // namespace

static void build_table(filter_entry &f)
{
    std::lock_guard<std::mutex> hold(s_tables_lock);
    if (!f.tabled || !f.table.empty())
        return;
    const int n = (int)(f.support * kSamplesPerUnit) + 2;
    f.table.resize(n);
    for (int i = 0; i < n; i++)
        f.table[i] = (float)f.fn((double)i / kSamplesPerUnit);
    s_table_builds++;
}

/* The tables are made when a filter is first used. */
void bitwrap_init(void) {}

void bitwrap_quit(void)
{
    std::lock_guard<std::mutex> hold(s_tables_lock);
    for (filter_entry &f : s_filters)
        std::vector<float>().swap(f.table);
}

long bitwrap_table_builds(void) { return s_table_builds; }

namespace {
/* Evaluates one filter: through its table when it has one. */
struct weigher {
    const filter_entry *entry = nullptr;
    t_bitwrap_filter fn = nullptr;

    double operator()(double x) const
    {
        if (!entry || !entry->tabled)
            return fn(x);
        const double at = std::fabs(x) * kSamplesPerUnit;
        const size_t i = (size_t)at;
        if (i + 1 >= entry->table.size())
            return 0;
        const double frac = at - (double)i;
        return entry->table[i] + (entry->table[i + 1] - entry->table[i]) * frac;
    }
};

struct contributor {
    int index;
    double weight;
};
using contributor_list = std::vector<std::vector<contributor>>;
} // namespace

static int mirror(int j, int n)
{
    if (j < 0)
        j = -j;
    if (j >= n)
        j = 2 * n - j - 1;
    return j < 0 ? 0 : (j >= n ? n - 1 : j);
}

/* For each of the m destination indices, the source indices and weights. */
static contributor_list contributors(int n, int m, const weigher &w, double support)
{
    const double f = (double)(m - 1) / (double)(n - 1);
    const bool reducing = f < 1;
    const double window = reducing ? support / f : support;
    contributor_list lists(m);
    for (int i = 0; i < m; i++) {
        const double c = i / f;
        std::vector<contributor> &list = lists[i];
        list.reserve((size_t)(2 * window + 1));
        for (int j = (int)std::ceil(c - window); j <= (int)std::floor(c + window); j++) {
            const double weight = reducing ? w((c - j) * f) * f : w(c - j);
            list.push_back({mirror(j, n), weight});
        }
    }
    return lists;
}

static bool descriptors_match(const t_bitwrap_bitmap *src, const t_bitwrap_bitmap *dst)
{
    return src->bytesperpixel == 4 && dst->bytesperpixel == 4 && src->bitsperchannel == dst->bitsperchannel &&
           src->width >= 2 && src->height >= 2 && dst->width >= 2 && dst->height >= 2 && src->pixels &&
           dst->pixels;
}

static weigher weigher_for(t_bitwrap_filter filter, double *support)
{
    weigher w;
    w.fn = filter;
    for (filter_entry &f : s_filters)
        if (f.fn == filter) {
            build_table(f);
            w.entry = &f;
            *support = f.support;
        }
    return w;
}

static void horizontal_pass(const t_bitwrap_bitmap *src, const contributor_list &cols, std::vector<float> &buffer)
{
    const int dw = (int)cols.size();
    for (int y = 0; y < src->height; y++) {
        const unsigned char *row = src->pixels + (size_t)y * src->rowbytes;
        float *out = buffer.data() + (size_t)y * dw * 4;
        for (int x = 0; x < dw; x++, out += 4) {
            float sum[4] = {0, 0, 0, 0};
            for (const contributor &c : cols[x])
                for (int ch = 0; ch < 4; ch++)
                    sum[ch] += c.weight * row[c.index * 4 + ch];
            for (int ch = 0; ch < 4; ch++)
                out[ch] = sum[ch];
        }
    }
}

static unsigned char to_byte(double sum)
{
    sum += 0.5;
    return sum > 0 ? (unsigned char)std::min(sum, 255.0) : 0;
}

/* Row by row, each contributing buffer row added across the whole row, so
 * the buffer is read in order; every pixel still sums its contributors in
 * their order. */
static void vertical_pass(const std::vector<float> &buffer, const contributor_list &rows, t_bitwrap_bitmap *dst)
{
    const size_t values = (size_t)dst->width * 4;
    std::vector<double> sum(values);
    for (int y = 0; y < dst->height; y++) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (const contributor &c : rows[y]) {
            const float *in = buffer.data() + (size_t)c.index * values;
            for (size_t i = 0; i < values; i++)
                sum[i] += c.weight * (double)in[i];
        }
        unsigned char *out = dst->pixels + (size_t)y * dst->rowbytes;
        for (size_t i = 0; i < values; i++)
            out[i] = to_byte(sum[i]);
    }
}

long bitwrap_interp(const t_bitwrap_bitmap *src, t_bitwrap_bitmap *dst, t_bitwrap_filter filter, double support)
{
    if (!src || !dst || !filter || !descriptors_match(src, dst))
        return -1;
    const weigher w = weigher_for(filter, &support);
    const contributor_list cols = contributors(src->width, dst->width, w, support);
    const contributor_list rows = contributors(src->height, dst->height, w, support);
    std::vector<float> buffer((size_t)src->height * dst->width * 4);
    horizontal_pass(src, cols, buffer);
    vertical_pass(buffer, rows, dst);
    return 0;
}
