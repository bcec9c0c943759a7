/* Multiplies its argument by N, which the including source must supply. */
#define SCALE(x) ((x)*N)
