// Float division: random quotients over a wide range of magnitudes, and the
// edges (zeros of both signs, infinities, NaN, the largest and smallest
// normal values, quotients that overflow or underflow). The library's
// division is within 2.5 ulp of the exact quotient.
// The edges by their bits: 0, -0, 1, -1, inf, -inf, NaN, FLT_MAX,
// -FLT_MAX, FLT_MIN, -FLT_MIN, 3, 1e-30, 1e30, the float below 1, 7.
__constant uint Edges[] = {0x00000000, 0x80000000, 0x3F800000, 0xBF800000,
                           0x7F800000, 0xFF800000, 0x7FC00000, 0x7F7FFFFF,
                           0xFF7FFFFF, 0x00800000, 0x80800000, 0x40400000,
                           0x0DA24260, 0x7149F2CA, 0x3F7FFFFF, 0x40E00000};

__kernel void division(__global const float *a, __global const float *b,
                       __global float *o) {
  size_t i = get_global_id(0);
  // Spread the random operands over about 2^-60 to 2^60: powers of two
  // built from their bits.
  float x = a[i] * as_float((uint)(i * 7 % 121 + 67) << 23);
  float y = b[i] * as_float((uint)(i * 13 % 121 + 67) << 23);
  o[3 * i] = x / y;
  o[3 * i + 1] = as_float(Edges[i % 16]) / as_float(Edges[i / 16 % 16]);
  o[3 * i + 2] = x / as_float(Edges[i % 16]);
}
