// A kernel with two inputs and its coordinates.
int RS_KERNEL add2(int a, int b, uint32_t x) { return a * 3 + b + (int)x; }
