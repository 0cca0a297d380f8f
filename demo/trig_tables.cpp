// Sine and cosine by whole degree, shared by the effects.
#include <cmath>
#include <numbers>

#include "demo/effects.h"

std::array<float, 360> sine_table;
std::array<float, 360> cosine_table;

void trig_tables_build() {
    for (int i = 0; i < 360; ++i) {
        // The angle in double precision, each result rounded once to float.
        const double angle = i * std::numbers::pi / 180.0;
        sine_table[i] = static_cast<float>(std::sin(angle));
        cosine_table[i] = static_cast<float>(std::cos(angle));
    }
}
