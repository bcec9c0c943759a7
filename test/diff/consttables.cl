// Program-scope constant tables of addresses: tables of arrays, addresses
// inside arrays, a table of tables, a table of strings and a table of
// records that hold an address, each entry chosen at run time, some read
// in a function that takes the table.
__constant int evens[4] = {0, 2, 4, 6};
__constant int odds[5] = {1, 3, 5, 7, 9};
__constant int squares[6] = {0, 1, 4, 9, 16, 25};

__constant int *__constant lists[3] = {evens, odds, squares};
__constant int *__constant tails[3] = {evens + 1, odds + 2, squares + 3};
__constant int *__constant *__constant tables[2] = {lists, tails};

__constant char *__constant names[4] = {"zero", "one", "two", "three"};

typedef struct {
  int length;
  __constant int *items;
  short bias;
} span;
__constant span spans[3] = {{4, evens, -1}, {5, odds, 7}, {6, squares, 300}};

__attribute__((noinline)) int pick(__constant int *__constant *table,
                                   uint t, uint k) {
  return table[t][k];
}

__kernel void consttables(__global const int *in, __global int *out,
                          uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int v = in[i];
  uint t = (uint)v % 3u;
  uint k = ((uint)v >> 2) % 4u;
  int a = lists[t][k];
  int b = tables[(v >> 5) & 1][t][k % 3u];
  __constant char *name = names[k];
  int c = name[(v >> 7) % 3u] + name[0];
  __constant span *s = &spans[t];
  int d = s->items[(uint)v % (uint)s->length] * s->bias;
  // A pointee read directly as well as through the tables, and addresses
  // read from a table compared with the ones taken here.
  int e = squares[(v >> 9) % 6u] + (lists[1] == odds) +
          (tails[(v >> 11) & 1] == &evens[1]);
  int f = pick(tables[(v >> 12) & 1], (uint)(v >> 13) % 3u, (v >> 15) & 1);
  out[i] = a + 10 * b + 100 * c + 1000 * d + 100000 * e + 1000000 * f;
}
