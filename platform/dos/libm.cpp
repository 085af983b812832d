// Sine, cosine and truncation for DOS, in double arithmetic alone (the 387 runs at double
// precision). The tables are filled once from whole degrees, and every entry is rounded to
// float: a result within an ulp or so of the correctly rounded double gives the same float.
// The 387's own fsin and fcos are not used: their reduction by a 66-bit pi is far off near
// multiples of pi.
#include <cmath>
#include <cstdint>

extern "C" {

namespace {

// pi/2 in three parts, the first two short enough that k times them is exact for any k the
// reduction meets.
constexpr double half_pi_1 = 0x1.921fb544p+0;
constexpr double half_pi_2 = 0x1.0b4611a6p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;

std::uint64_t bits(double x) {
    std::uint64_t b;
    __builtin_memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(std::uint64_t b) {
    double x;
    __builtin_memcpy(&x, &b, sizeof x);
    return x;
}

// Taylor series on |r| <= pi/4, summed from the smallest term; their tails are far below an
// ulp there.
double sin_near_zero(double r) {
    double r2 = r * r;
    double s = 0;
    for (int n = 19; n >= 3; n -= 2) {
        double term = 1;
        for (int k = 2; k <= n; ++k) term /= k;
        s = (((n / 2) % 2) ? -term : term) + r2 * s;
    }
    return r + r * (r2 * s);
}

double cos_near_zero(double r) {
    double r2 = r * r;
    double s = 0;
    for (int n = 20; n >= 4; n -= 2) {
        double term = 1;
        for (int k = 2; k <= n; ++k) term /= k;
        s = (((n / 2) % 2) ? -term : term) + r2 * s;
    }
    return 1.0 - (0.5 * r2 - r2 * (r2 * s));
}

// x = k pi/2 + r with |r| <= pi/4 (for the moderate x the tables use); gives k mod 4.
int reduce(double x, double& r) {
    double k = trunc(x * two_over_pi + (x < 0 ? -0.5 : 0.5));
    r = ((x - k * half_pi_1) - k * half_pi_2) - k * half_pi_3;
    return int(std::int64_t(k) & 3);
}

// The sine of k pi/2 + r, |r| <= pi/4, from the sine or the cosine of r by the quadrant.
double sine_of(int k, double r) {
    switch (k & 3) {
    case 0:
        return sin_near_zero(r);
    case 1:
        return cos_near_zero(r);
    case 2:
        return -sin_near_zero(r);
    default:
        return -cos_near_zero(r);
    }
}

} // namespace

double trunc(double x) {
    std::uint64_t b = bits(x);
    int exponent = int((b >> 52) & 0x7FF) - 1023;
    if (exponent >= 52) return x; // whole already, or infinite, or NaN
    if (exponent < 0) return from_bits(b & (std::uint64_t(1) << 63));
    return from_bits(b & ~((std::uint64_t(1) << (52 - exponent)) - 1));
}

// What the compiler calls for the truncation of a float widened to double.
float truncf(float x) { return float(trunc(x)); }

double sin(double x) {
    double r;
    int k = reduce(x, r);
    return sine_of(k, r);
}

// cos x = sin(x + pi/2): the next quadrant's sine.
double cos(double x) {
    double r;
    int k = reduce(x, r);
    return sine_of(k + 1, r);
}

// What gcc calls for the sine and the cosine of one argument: the same two results.
void sincos(double x, double* s, double* c) {
    double r;
    int k = reduce(x, r);
    *s = sine_of(k, r);
    *c = sine_of(k + 1, r);
}

} // extern "C"
