// rsRand in its two float forms: [2, 5) and [0, 3).
float RS_KERNEL draw(uint32_t x) { return rsRand(2.0f, 5.0f); }
float RS_KERNEL drawUpTo(uint32_t x) { return rsRand(3.0f); }
