// Kernels that reach different work-item queries, one through a helper.
int helper(void) { return get_global_id(0) + get_group_id(0); }

kernel void b(global int *out) { out[0] = helper() + get_local_size(0); }

kernel void a(global int *out) { out[0] = get_work_dim() + get_local_size(1); }

kernel void c(global int *out) { out[0] = 1; }
