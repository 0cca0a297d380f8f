// Reduces RGB pictures to palette indices.
#include "tools/art/quantise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace art {

namespace {

// Colour differences weigh green most and blue least, roughly as the eye does,
// without starving the blue skies of the era's pictures.
constexpr float channel_weight[3] = {3.0f, 4.0f, 2.0f};

struct Bin {
    std::array<float, 3> c;  // 6-bit units
    double weight;
    int key;
};

float distance2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    float d = 0;
    for (int i = 0; i < 3; ++i) d += channel_weight[i] * (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

int key_of(Colour6 c) { return c.r << 12 | c.g << 6 | c.b; }

std::vector<Bin> histogram(const std::vector<const Image*>& images) {
    std::vector<double> count(1 << 18, 0.0);
    for (const Image* img : images)
        for (const Rgb& px : img->px) count[static_cast<size_t>(key_of(to_colour6(px)))] += 1.0;
    std::vector<Bin> bins;
    for (int k = 0; k < (1 << 18); ++k) {
        if (count[static_cast<size_t>(k)] == 0) continue;
        // Square-root weights keep small bright details (glints, lettering)
        // from being outvoted by the wide gradients of the backgrounds.
        bins.push_back({{float(k >> 12), float(k >> 6 & 63), float(k & 63)},
                        std::sqrt(count[static_cast<size_t>(k)]),
                        k});
    }
    return bins;
}

struct Box {
    size_t begin, end;
    double error;
};

std::array<float, 3> mean(const std::vector<Bin>& bins, size_t begin, size_t end) {
    double s[3] = {0, 0, 0}, w = 0;
    for (size_t i = begin; i < end; ++i) {
        for (int a = 0; a < 3; ++a) s[a] += bins[i].c[a] * bins[i].weight;
        w += bins[i].weight;
    }
    return {float(s[0] / w), float(s[1] / w), float(s[2] / w)};
}

double box_error(const std::vector<Bin>& bins, size_t begin, size_t end) {
    std::array<float, 3> m = mean(bins, begin, end);
    double e = 0;
    for (size_t i = begin; i < end; ++i) e += bins[i].weight * distance2(bins[i].c, m);
    return e;
}

int widest_axis(const std::vector<Bin>& bins, const Box& b) {
    std::array<float, 3> m = mean(bins, b.begin, b.end);
    double var[3] = {0, 0, 0};
    for (size_t i = b.begin; i < b.end; ++i)
        for (int a = 0; a < 3; ++a)
            var[a] +=
                bins[i].weight * channel_weight[a] * (bins[i].c[a] - m[a]) * (bins[i].c[a] - m[a]);
    return static_cast<int>(std::max_element(var, var + 3) - var);
}

// Splits the box at the weighted median of its widest axis.
std::pair<Box, Box> split(std::vector<Bin>& bins, const Box& b) {
    int axis = widest_axis(bins, b);
    std::sort(bins.begin() + static_cast<long>(b.begin), bins.begin() + static_cast<long>(b.end),
              [axis](const Bin& x, const Bin& y) {
                  return x.c[axis] != y.c[axis] ? x.c[axis] < y.c[axis] : x.key < y.key;
              });
    double total = 0;
    for (size_t i = b.begin; i < b.end; ++i) total += bins[i].weight;
    double run = 0;
    size_t cut = b.begin + 1;
    for (size_t i = b.begin; i + 1 < b.end; ++i) {
        run += bins[i].weight;
        cut = i + 1;
        if (run >= total * 0.5) break;
    }
    Box lo{b.begin, cut, box_error(bins, b.begin, cut)};
    Box hi{cut, b.end, box_error(bins, cut, b.end)};
    return {lo, hi};
}

std::vector<std::array<float, 3>> cut_boxes(std::vector<Bin>& bins, size_t wanted) {
    std::vector<Box> boxes{{0, bins.size(), box_error(bins, 0, bins.size())}};
    while (boxes.size() < wanted) {
        auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return (a.end - a.begin > 1 ? a.error : -1.0) < (b.end - b.begin > 1 ? b.error : -1.0);
        });
        if (worst->end - worst->begin < 2) break;
        auto [lo, hi] = split(bins, *worst);
        *worst = lo;
        boxes.push_back(hi);
    }
    std::vector<std::array<float, 3>> centres;
    for (const Box& b : boxes) centres.push_back(mean(bins, b.begin, b.end));
    return centres;
}

// Lloyd rounds: every bin goes to its nearest centre, every centre to the mean
// of its bins. A centre left without bins keeps its place.
void refine(const std::vector<Bin>& bins, std::vector<std::array<float, 3>>& centres, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::array<double, 4>> acc(centres.size(), {0, 0, 0, 0});
        for (const Bin& b : bins) {
            size_t best = 0;
            float bd = distance2(b.c, centres[0]);
            for (size_t i = 1; i < centres.size(); ++i) {
                float d = distance2(b.c, centres[i]);
                if (d < bd) bd = d, best = i;
            }
            for (int a = 0; a < 3; ++a) acc[best][static_cast<size_t>(a)] += b.c[a] * b.weight;
            acc[best][3] += b.weight;
        }
        for (size_t i = 0; i < centres.size(); ++i)
            if (acc[i][3] > 0)
                for (int a = 0; a < 3; ++a)
                    centres[i][a] = float(acc[i][static_cast<size_t>(a)] / acc[i][3]);
    }
}

// Nearest unreserved entry for each 6-bit colour, looked up once and remembered.
class Matcher {
public:
    explicit Matcher(const VgaPalette& p) : p_(p), cache_(1 << 18, -1) {}

    uint8_t nearest(Rgb c) {
        Colour6 q = to_colour6(c);
        int16_t& slot = cache_[static_cast<size_t>(key_of(q))];
        if (slot < 0) slot = static_cast<int16_t>(search(q));
        return static_cast<uint8_t>(slot);
    }

private:
    int search(Colour6 q) const {
        std::array<float, 3> want{float(q.r), float(q.g), float(q.b)};
        int best = -1;
        float bd = 0;
        for (int i = 0; i < 256; ++i) {
            if (p_.reserved[static_cast<size_t>(i)]) continue;
            const Colour6& e = p_.entry[static_cast<size_t>(i)];
            float d = distance2(want, {float(e.r), float(e.g), float(e.b)});
            if (best < 0 || d < bd) bd = d, best = i;
        }
        return best;
    }

    const VgaPalette& p_;
    std::vector<int16_t> cache_;
};

constexpr int bayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

Indexed quantise_ordered(const Image& img, Matcher& m, float strength) {
    Indexed out{img.width, img.height, std::vector<uint8_t>(img.px.size())};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float t = (static_cast<float>(bayer8[y & 7][x & 7]) + 0.5f) / 64.0f - 0.5f;
            float o = t * strength / 63.0f;
            out.at(x, y) = m.nearest(img.at(x, y) + Rgb{o, o, o});
        }
    return out;
}

// Floyd-Steinberg, alternating direction from row to row so that the error
// does not drift into diagonal streaks.
Indexed quantise_diffuse(const Image& img, const VgaPalette& p, Matcher& m, float strength) {
    Indexed out{img.width, img.height, std::vector<uint8_t>(img.px.size())};
    // Error rows with a spare cell at each end, so that the neighbours of the
    // first and last pixel need no test.
    std::vector<Rgb> cur(static_cast<size_t>(img.width) + 2), next(cur.size());
    auto cell = [](std::vector<Rgb>& row, int x) -> Rgb& {
        return row[static_cast<size_t>(x + 1)];
    };
    for (int y = 0; y < img.height; ++y) {
        std::fill(next.begin(), next.end(), Rgb{});
        bool rtl = (y & 1) != 0;
        int dir = rtl ? -1 : 1;
        for (int i = 0; i < img.width; ++i) {
            int x = rtl ? img.width - 1 - i : i;
            Rgb want = clamp01(img.at(x, y) + cell(cur, x));
            uint8_t idx = m.nearest(want);
            out.at(x, y) = idx;
            Rgb err = (want - to_rgb(p.entry[idx])) * strength;
            cell(cur, x + dir) = cell(cur, x + dir) + err * (7.0f / 16);
            cell(next, x - dir) = cell(next, x - dir) + err * (3.0f / 16);
            cell(next, x) = cell(next, x) + err * (5.0f / 16);
            cell(next, x + dir) = cell(next, x + dir) + err * (1.0f / 16);
        }
        std::swap(cur, next);
    }
    return out;
}

// Where a colour goes in the palette's order: greys first, then hue by hue
// round the colour circle, each family from dark to light.
std::pair<int, int> ramp_place(const Colour6& c) {
    int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    int luma = c.r * 3 + c.g * 4 + c.b * 2;
    if (hi == 0 || (hi - lo) * 100 < hi * 18) return {0, luma};
    float d = static_cast<float>(hi - lo), hue;
    if (hi == c.r)
        hue = std::fmod((c.g - c.b) / d + 6.0f, 6.0f);
    else if (hi == c.g)
        hue = (c.b - c.r) / d + 2.0f;
    else
        hue = (c.r - c.g) / d + 4.0f;
    return {1 + static_cast<int>(hue * 2.0f), luma};
}

}  // namespace

VgaPalette median_cut(const std::vector<const Image*>& images, VgaPalette base, int first) {
    std::vector<int> free;
    for (int i = first; i < 256; ++i)
        if (!base.reserved[static_cast<size_t>(i)]) free.push_back(i);
    std::vector<Bin> bins = histogram(images);
    if (bins.empty() || free.empty()) return base;
    std::vector<std::array<float, 3>> centres = cut_boxes(bins, free.size());
    refine(bins, centres, 6);
    std::vector<Colour6> chosen;
    for (size_t i = 0; i < free.size(); ++i) {
        const std::array<float, 3>& c = centres[std::min(i, centres.size() - 1)];
        chosen.push_back({static_cast<uint8_t>(std::lround(c[0])),
                          static_cast<uint8_t>(std::lround(c[1])),
                          static_cast<uint8_t>(std::lround(c[2]))});
    }
    // Laid out in ramps, the way a palette is drawn by hand: easy to read in
    // a palette chart, and the order of equal colours stays fixed.
    std::sort(chosen.begin(), chosen.end(), [](const Colour6& a, const Colour6& b) {
        auto pa = ramp_place(a), pb = ramp_place(b);
        if (pa != pb) return pa < pb;
        return key_of(a) < key_of(b);
    });
    for (size_t i = 0; i < free.size(); ++i) base.entry[static_cast<size_t>(free[i])] = chosen[i];
    return base;
}

Indexed quantise(const Image& img, const VgaPalette& p, Dither dither, float strength) {
    Matcher m(p);
    switch (dither) {
        case Dither::ordered:
            return quantise_ordered(img, m, strength);
        case Dither::diffuse:
            return quantise_diffuse(img, p, m, strength);
        case Dither::none:
            break;
    }
    return quantise_ordered(img, m, 0.0f);
}

}  // namespace art
