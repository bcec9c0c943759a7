// Every work-item writes its ids, eight words per work-item.
kernel void ids(global uint *out) {
  size_t w = get_global_size(0);
  size_t i = (get_global_id(1) - get_global_offset(1)) * w +
             (get_global_id(0) - get_global_offset(0));
  global uint *o = out + i * 8;
  o[0] = get_global_id(0);
  o[1] = get_global_id(1);
  o[2] = get_local_id(0);
  o[3] = get_local_id(1);
  o[4] = get_group_id(0);
  o[5] = get_group_id(1);
  o[6] = get_local_size(0) * 100 + get_local_size(1);
  o[7] = get_global_linear_id();
}
