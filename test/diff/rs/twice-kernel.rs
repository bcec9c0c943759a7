// The kernel form: the result is the output element.
float RS_KERNEL twiceK(float in) { return in * 2.0f; }
