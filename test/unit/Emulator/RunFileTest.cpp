//===- RunFileTest.cpp - Parsing run files and printing buffers -----------===//

#include "platform/vxeval/RunFile.h"

#include "gtest/gtest.h"

using namespace vxeval;

namespace {

// Folds both outcomes of a parse into one string, so a table row can hold a single expected text.
// A refused file gives "error: " and the parser's message; an accepted one gives whatever its
// print line selects. Initialisers compares the whole result, BadFilesSayWhereAndWhy looks for the
// prefix and a fragment.
std::string printed(const std::string &Text) {
  RunFile Run;
  std::string Error;
  if (!parseRunFile(Text, Run, Error))
    return "error: " + Error;
  return printBuffers(Run);
}

// The arg lines come in the order 2, 0, 1 on purpose: the checks below index Args by the number
// written in the file, so they fail if arguments are stored in the order they are read. Both
// comment forms, a whole line and the tail of a line, must vanish before the words are split.
TEST(RunFileTest, LaunchShape) {
  RunFile Run;
  std::string Error;
  ASSERT_TRUE(parseRunFile("# a comment line\n"
                           "kernel k   # trailing comment\n"
                           "global 10 4 2\n"
                           "local 2 2 1\n"
                           "offset 1 0 3\n"
                           "arg 2 local 256\n"
                           "arg 0 buffer uint 4 zero\n"
                           "arg 1 scalar long -3\n"
                           "print 0\n",
                           Run, Error))
      << Error;
  EXPECT_EQ(Run.Kernel, "k");
  // The number of sizes on the global line sets the dimension count; local and offset must then
  // give as many, which two rows of BadFilesSayWhereAndWhy check.
  EXPECT_EQ(Run.Range.Dimensions, 3u);
  EXPECT_EQ(Run.Range.Global[1], 4u);
  EXPECT_EQ(Run.Range.Local[0], 2u);
  EXPECT_EQ(Run.Range.Offset[2], 3u);
  EXPECT_TRUE(Run.HasLocal);
  ASSERT_EQ(Run.Args.size(), 3u);
  EXPECT_EQ(Run.Args[2].Kind, LaunchArgument::Local);
  EXPECT_EQ(Run.Args[2].LocalBytes, 256u);
  // Four uint elements of 4 bytes each make 16 bytes: Bytes holds the raw memory, not one entry
  // per element.
  EXPECT_EQ(Run.Args[0].Bytes.size(), 16u);
  // A long is stored as 8 little-endian bytes in two's complement, so -3 is 0xFD followed by seven
  // bytes of 0xFF.
  EXPECT_EQ(Run.Args[1].Bytes, std::vector<uint8_t>({0xFD, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Run.Print, std::vector<unsigned>({0}));
}

// Each row fills one buffer and prints it back, so parsing, conversion to the element type and
// printing are checked together. Integers wrap at the width of their type: uchar iota 254 1 gives
// 254, 255 and then 256, which is stored as 0.
TEST(RunFileTest, Initialisers) {
  struct Case {
    // The words after "arg 0 buffer ": element type, count, initialiser and its values. The loop
    // cuts the expected header out of this text, so the type must come first, followed by one
    // space and the count.
    const char *Arg;
    // The element lines that follow the header. Floats are in hexadecimal, which shows the exact
    // bits: iota 1 0.25 gives 1, 1.25 and 1.5. In the random row, seed 7 steps to 1892583, and
    // 1892583 % 11 is 0, so the first value is LO itself, -5. For half, 65520 lies midway between
    // 65504 and 65536 and rounds to infinity, while 1.0001 falls back to 1 because the next half
    // is about 0.00098 away.
    const char *Output;
  } Cases[] = {
      {"char 3 values -128 0 127", "-128\n0\n127\n"},
      {"uchar 3 iota 254 1", "254\n255\n0\n"},
      {"short 2 const -2", "-2\n-2\n"},
      {"ulong 2 values 18446744073709551615 0", "18446744073709551615\n0\n"},
      {"long 2 iota -1 -2", "-1\n-3\n"},
      {"float 3 iota 1 0.25", "0x1p+0\n0x1.4p+0\n0x1.8p+0\n"},
      {"float 2 values -0 0x1.8p-3", "-0x0p+0\n0x1.8p-3\n"},
      // xorshift from 7: LO + x % (HI - LO + 1).
      {"int 4 random 7 -5 5", "-5\n1\n-1\n1\n"},
      // Seed 0 starts at 1; the first step gives 270369.
      {"uint 1 random 0 0 1000000", "270369\n"},
      {"float 3 random 3 -1 1",
       "-0x1.ffce8p-1\n-0x1.cfddd8p-1\n0x1.a2a38p-2\n"},
      // Halves round to nearest even, overflow to infinity, keep
      // subnormals, and print as the floats they are.
      {"half 4 values 1 0.1 65520 6e-8", "0x1p+0\n0x1.998p-4\ninf\n0x1p-24\n"},
      {"half 2 iota 1 0.0001", "0x1p+0\n0x1p+0\n"},
      {"half 3 random 3 -1 1", "-0x1.ffcp-1\n-0x1.cfcp-1\n0x1.a2cp-2\n"},
  };
  for (const Case &C : Cases) {
    std::string Type =
        std::string(C.Arg).substr(0, std::string(C.Arg).find(' '));
    // Takes a single character, so a row's count has to stay below 10; a count of 12 would put 1
    // into the expected header.
    std::string Count = std::string(C.Arg).substr(Type.size() + 1, 1);
    // Compares the complete output, so a missing element, an extra line or a wrong header fails as
    // well as a wrong value.
    EXPECT_EQ(printed(std::string("kernel k\nglobal 1\narg 0 buffer ") + C.Arg +
                      "\nprint 0\n"),
              "buffer 0 " + Type + " " + Count + "\n" + C.Output)
        << C.Arg;
  }
}

// Each row breaks one rule of the format and keeps the rest of the file valid, so that the message
// can come from that rule alone. Rows that spell out "line N" also pin the line number; lines
// count from 1. A fault of the whole file, such as a missing kernel line, is reported without one.
TEST(RunFileTest, BadFilesSayWhereAndWhy) {
  struct Case {
    // A whole run file, unlike the fragments in the other tables. Several rows sit right at a
    // limit: 4294967296 is 2^32, one more than 32 bits hold, and 67108864 ulongs take 536870912
    // bytes against the limit of 268435456. The random row over the full range of long spans 2^64
    // values, a count that wraps to 0 in 64 bits, and is refused with the LO <= HI message.
    const char *Text;
    // A fragment that the message must contain. It may leave out the line number or the start of
    // the sentence, so a row ties down just the part it is about.
    const char *Error;
  } Cases[] = {
      {"", "error: no 'kernel' line"},
      {"kernel k\nglobal 1 1\nlocal 1\n", "error: 'local' has 1 sizes"},
      {"kernel k\n", "no 'global' line"},
      {"kernel k\nkernel j\n", "line 2: second 'kernel' line"},
      {"kernel\n", "line 1: 'kernel' takes one name"},
      {"kernel k\nglobal\n", "line 2: 'global' takes one to three sizes"},
      {"kernel k\nglobal 1 2 3 4\n", "takes one to three sizes"},
      {"kernel k\nglobal 0\n", "sizes must not be 0"},
      {"kernel k\nglobal -1\n", "not a non-negative integer"},
      {"kernel k\nglobal 4294967296\n", "too large"},
      {"kernel k\nglobal 1\nlocal 1 1\n", "'local' has 2 sizes"},
      {"kernel k\nglobal 1\noffset 0 0\n", "'offset' has 2 sizes"},
      {"kernel k\nglobal 1\nlaunch\n", "line 3: unknown keyword 'launch'"},
      {"kernel k\nglobal 1\narg\n", "needs an index and a kind"},
      {"kernel k\nglobal 1\narg 0 image\n",
       "struct, pipe, an image (image1d, image1d_buffer, image1d_array, "
       "image2d, image2d_array, image3d) or sampler, not 'image'"},
      {"kernel k\nglobal 1\narg 0 image3d float4 2 2\n",
       "'arg N image3d' needs a format, a width, a height and a depth"},
      {"kernel k\nglobal 1\narg 0 image1d_array int4 2\n",
       "'arg N image1d_array' needs a format, a width and a layer count"},
      {"kernel k\nglobal 1\narg 0 image2d_array int4 2 2 0 zero\n",
       "at least one texel"},
      {"kernel k\nglobal 1\narg 0 image1d uint4 2 values 1 2 3 4\n",
       "gives 4 values for 8 elements"},
      {"kernel k\nglobal 1\narg 0 image2d float4 2\n",
       "needs a format, a width and a height"},
      {"kernel k\nglobal 1\narg 0 image2d half4 2 2 zero\n",
       "float4, uchar4, int4 or uint4, not 'half4'"},
      {"kernel k\nglobal 1\narg 0 image2d int4 0 2 zero\n",
       "at least one texel"},
      {"kernel k\nglobal 1\narg 0 image2d uchar4 1 1 values 1 2 3\n",
       "gives 3 values for 4 elements"},
      {"kernel k\nglobal 1\narg 0 sampler normalised clamp\n",
       "takes coordinates, addressing and filter"},
      {"kernel k\nglobal 1\narg 0 sampler normalized clamp nearest\n",
       "coordinates must be one of unnormalised, normalised, not 'normalized'"},
      {"kernel k\nglobal 1\narg 0 sampler normalised wrap nearest\n",
       "addressing must be one of none, clamp_to_edge, clamp, repeat"},
      {"kernel k\nglobal 1\narg 0 sampler normalised clamp cubic\n",
       "filter must be one of nearest, linear, not 'cubic'"},
      {"kernel k\nglobal 1\narg 0 sampler normalised clamp nearest\nprint 0\n",
       "'print 0' names no buffer, pipe or image"},
      {"kernel k\nglobal 1\narg 0 pipe int\n", "needs a capacity in packets"},
      {"kernel k\nglobal 1\narg 0 pipe int3 4\n", "unknown element type"},
      {"kernel k\nglobal 1\narg 0 pipe int 4 5 zero\n", "'5' is too large"},
      {"kernel k\nglobal 1\narg 0 pipe int 4 0 zero\n", "needs at least one"},
      {"kernel k\nglobal 1\narg 0 pipe int 4 2\n", "needs an initialiser"},
      {"kernel k\nglobal 1\narg 0 pipe int 4 2 values 1\n", "gives 1 values"},
      {"kernel k\nglobal 1\narg 0 pipe same 0\n", "no pipe of its own"},
      {"kernel k\nglobal 1\narg 0 buffer int 1 zero\narg 1 pipe same 0\n",
       "line 4: argument 0 is no pipe of its own"},
      {"kernel k\nglobal 1\narg 0 pipe int 1\narg 1 pipe same 0 1\n",
       "takes the index of another pipe"},
      {"kernel k\nglobal 1\narg 0 pipe ulong 67108864\n",
       "the buffers take more than"},
      {"kernel k\nglobal 1\narg 0 struct\n", "needs a size in bytes"},
      {"kernel k\nglobal 1\narg 0 struct 0 zero\n", "at least one byte"},
      {"kernel k\nglobal 1\narg 0 struct 2 values 1 256\n",
       "does not fit uchar"},
      {"kernel k\nglobal 1\narg 0 struct 4 values 1 2\n", "gives 2 values"},
      // Buffers the emulator could not hold end the file, not the run.
      {"kernel k\nglobal 1\narg 0 buffer int 1 zero\n"
       "arg 1 buffer ulong 67108864 zero\n",
       "line 4: the buffers take more than 268435456 bytes"},
      {"kernel k\nglobal 1\narg 0 local\n", "size in bytes"},
      {"kernel k\nglobal 1\narg 0 local 0\n", "must not be 0"},
      {"kernel k\nglobal 1\narg 0 scalar int\n", "takes one value"},
      {"kernel k\nglobal 1\narg 0 scalar int 1 2\n", "takes one value"},
      {"kernel k\nglobal 1\narg 0 scalar double 1\n", "unknown element type"},
      {"kernel k\nglobal 1\narg 0 scalar short 40000\n", "does not fit short"},
      {"kernel k\nglobal 1\narg 0 scalar uint -1\n", "does not fit uint"},
      {"kernel k\nglobal 1\narg 0 scalar float one\n", "is not a float"},
      {"kernel k\nglobal 1\narg 0 buffer int\n", "element count"},
      {"kernel k\nglobal 1\narg 0 buffer int 0 zero\n", "at least one"},
      {"kernel k\nglobal 1\narg 0 buffer int 2\n", "needs an initialiser"},
      {"kernel k\nglobal 1\narg 0 buffer int 2 ones\n", "unknown initialiser"},
      {"kernel k\nglobal 1\narg 0 buffer int 2 zero 1\n", "takes 0 values"},
      {"kernel k\nglobal 1\narg 0 buffer int 2 iota 1\n", "takes 2 values"},
      {"kernel k\nglobal 1\narg 0 buffer int 2 random 1 5 4\n", "LO <= HI"},
      {"kernel k\nglobal 1\narg 0 buffer long 2 random 1 "
       "-9223372036854775808 9223372036854775807\n",
       "LO <= HI"},
      {"kernel k\nglobal 1\narg 0 buffer int 2 values 1\n", "gives 1 values"},
      {"kernel k\nglobal 1\narg 0 buffer int 99999999999 zero\n", "too large"},
      {"kernel k\nglobal 1\narg 0 local 4\narg 0 local 4\n", "given twice"},
      {"kernel k\nglobal 1\narg 1 local 4\n", "argument 0 is missing"},
      {"kernel k\nglobal 1\narg 0 local 4\nprint 0\n",
       "line 4: 'print 0' names no buffer, pipe or image"},
      {"kernel k\nglobal 1\nprint 3\n", "'print 3' names no buffer"},
      {"kernel k\nglobal 1\nprint\n", "at least one buffer"},
  };
  for (const Case &C : Cases) {
    std::string Out = printed(C.Text);
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a "starts with" test. Without it, a file that was wrongly accepted could pass if
    // its printed buffers happened to contain the fragment.
    EXPECT_EQ(Out.rfind("error: ", 0), 0u) << C.Text;
    EXPECT_NE(Out.find(C.Error), std::string::npos) << C.Text << " -> " << Out;
  }
}

// A struct is given byte by byte: its size is the element count, and each value has to fit a
// uchar. The parser knows nothing of the members, so padding and byte order are up to whoever
// writes the run file.
TEST(RunFileTest, StructArgumentsAreTheirBytes) {
  RunFile Run;
  std::string Error;
  ASSERT_TRUE(parseRunFile("kernel k\nglobal 1\n"
                           "arg 0 struct 6 values 11 0 0 0 255 7\n"
                           "arg 1 struct 3 iota 1 1\n",
                           Run, Error))
      << Error;
  // The launch sees a struct as a scalar with more bytes; Structs, checked below, keeps the fact
  // that it came from a struct line.
  EXPECT_EQ(Run.Args[0].Kind, LaunchArgument::Scalar);
  EXPECT_EQ(Run.Args[0].Bytes, std::vector<uint8_t>({11, 0, 0, 0, 255, 7}));
  // The iota initialiser works on the bytes too: start 1, step 1, three bytes give 1, 2, 3.
  EXPECT_EQ(Run.Args[1].Bytes, std::vector<uint8_t>({1, 2, 3}));
  EXPECT_TRUE(Run.Structs[0]);
}

// An image is its channels row after row, printed as a buffer of them; a
// sampler is the bits of the OpenCL C sampler literal.
TEST(RunFileTest, ImagesAndSamplers) {
  RunFile Run;
  std::string Error;
  ASSERT_TRUE(parseRunFile("kernel k\nglobal 1\n"
                           "arg 0 image2d uchar4 2 1 iota 250 1\n"
                           "arg 1 sampler normalised mirrored_repeat linear\n"
                           "arg 2 sampler unnormalised none nearest\n"
                           "arg 3 image2d float4 1 1 values 1 0.5 0 -2\n"
                           "print 0 3\n",
                           Run, Error))
      << Error;
  EXPECT_EQ(Run.Args[0].Kind, LaunchArgument::Image);
  // The format word picks the channel type: uchar4 becomes normalised 8-bit channels, though
  // printing still shows the stored bytes as uchar.
  EXPECT_EQ(Run.Args[0].Channels, LaunchArgument::UNorm8);
  EXPECT_EQ(Run.Args[0].Width, 2u);
  EXPECT_EQ(Run.Args[0].Height, 1u);
  EXPECT_EQ(Run.Args[1].Kind, LaunchArgument::Sampler);
  // The literal adds up its three fields: 0x20 for linear, 0x08 for mirrored repeat and 0x01 for
  // normalised coordinates make 0x29. Below, none and unnormalised add 0, which leaves 0x10 for
  // nearest.
  EXPECT_EQ(Run.Args[1].SamplerBits, 0x29u);
  EXPECT_EQ(Run.Args[2].SamplerBits, 0x10u);
  EXPECT_EQ(Run.Args[3].Channels, LaunchArgument::Float);
  // Two texels of four channels make the 8 elements in the header. The iota from 250 runs on
  // across the texels and wraps after 255 to 0 and 1. The samplers between the two images are not
  // listed on the print line, since they have nothing to print.
  EXPECT_EQ(printBuffers(Run),
            "buffer 0 uchar 8\n250\n251\n252\n253\n254\n255\n0\n1\n"
            "buffer 3 float 4\n0x1p+0\n0x1p-1\n0x0p+0\n-0x1p+1\n");
}

// Each shape takes its extents in its own order and holds its texels row
// after row, slice after slice, layer after layer.
TEST(RunFileTest, ImageShapes) {
  const struct {
    // Shape, format and extents without an initialiser; the loop appends "iota 0 1" so that every
    // row fills its image in the same way.
    const char *Line;
    LaunchArgument::ImageShape Shape;
    // Extents that a shape lacks are 1, not 0, so the product of all four is the texel count for
    // every shape. The last number of a line is a depth for image3d and a layer count for the
    // arrays.
    uint64_t Width, Height, Depth, Layers;
  } Cases[] = {
      {"image1d float4 3", LaunchArgument::Image1D, 3, 1, 1, 1},
      {"image1d_buffer uchar4 5", LaunchArgument::Image1DBuffer, 5, 1, 1, 1},
      {"image1d_array int4 3 2", LaunchArgument::Image1DArray, 3, 1, 1, 2},
      {"image2d uint4 3 2", LaunchArgument::Image2D, 3, 2, 1, 1},
      {"image2d_array float4 3 2 4", LaunchArgument::Image2DArray, 3, 2, 1, 4},
      {"image3d float4 3 2 4", LaunchArgument::Image3D, 3, 2, 4, 1}};
  for (const auto &C : Cases) {
    RunFile Run;
    std::string Error;
    ASSERT_TRUE(parseRunFile(std::string("kernel k\nglobal 1\narg 0 ") +
                                 C.Line + " iota 0 1\n",
                             Run, Error))
        << C.Line << ": " << Error;
    const LaunchArgument &A = Run.Args[0];
    EXPECT_EQ(A.Kind, LaunchArgument::Image) << C.Line;
    EXPECT_EQ(A.Shape, C.Shape) << C.Line;
    EXPECT_EQ(A.Width, C.Width) << C.Line;
    EXPECT_EQ(A.Height, C.Height) << C.Line;
    EXPECT_EQ(A.Depth, C.Depth) << C.Line;
    EXPECT_EQ(A.Layers, C.Layers) << C.Line;
    // Counts holds channels, not texels: the image3d row gives 3 * 2 * 4 * 1 * 4 = 96.
    EXPECT_EQ(Run.Counts[0], C.Width * C.Height * C.Depth * C.Layers * 4)
        << C.Line;
    // Checks that the shape's name is the word the line starts with. Since image1d is also a
    // prefix of image1d_array, this cannot tell such shapes apart; the comparison of Shape above
    // does that.
    EXPECT_EQ(std::string(C.Line).rfind(imageShapeName(A.Shape), 0), 0u);
  }
}

// An image of another shape than the kernel's type is refused; one of the
// kernel's shape is taken.
TEST(RunFileTest, ImageShapeMustBeTheKernels) {
  RunFile Run;
  std::string Error;
  ASSERT_TRUE(parseRunFile("kernel k\nglobal 1\n"
                           "arg 0 image2d_array float4 2 2 2 zero\n"
                           "arg 1 image3d float4 2 2 2 zero\n",
                           Run, Error))
      << Error;
  // The signature is filled by hand with just what this check needs, so no kernel has to be
  // compiled.
  KernelSignature S;
  S.ArgumentCount = 2;
  S.TypeNames = {"image2d_array_t", "image3d_t"};
  EXPECT_TRUE(checkLaunch(Run, S, Error)) << Error;
  S.TypeNames = {"image2d_array_t", "image2d_array_t"};
  EXPECT_FALSE(checkLaunch(Run, S, Error));
  EXPECT_EQ(Error, "line 4: argument 1 is image2d_array_t but the run file "
                   "gives image3d_t");
}

// A pipe starts empty or with committed packets; printing it gives the
// packets a reader would take, in order.
TEST(RunFileTest, PipesHoldPacketsInRingOrder) {
  RunFile Run;
  std::string Error;
  ASSERT_TRUE(parseRunFile("kernel k\nglobal 1\n"
                           "arg 0 pipe short2 4 3 iota 1 1\n"
                           "arg 1 pipe float 2\n"
                           "print 0 1\n",
                           Run, Error))
      << Error;
  const PipeState &S = Run.Args[0].Ring;
  EXPECT_EQ(Run.Args[0].Kind, LaunchArgument::Pipe);
  // A packet is one short2: two components of 2 bytes.
  EXPECT_EQ(S.PacketBytes, 4u);
  EXPECT_EQ(S.Capacity, 4);
  // Three of the four slots hold committed packets, which leaves one free. The next write goes to
  // slot 3 and the next read starts at slot 0.
  EXPECT_EQ(S.FreeSlots, 1);
  EXPECT_EQ(S.Committed, 3);
  EXPECT_EQ(S.WriteIndex, 3);
  EXPECT_EQ(S.ReadIndex, 0);
  EXPECT_EQ(S.Reservations, std::vector<uint32_t>(4, 0));
  EXPECT_EQ(Run.Args[1].Ring.FreeSlots, 2);
  // The header counts components, not packets: 3 packets of short2 print as 6 shorts, and iota
  // runs on through the components. An empty pipe still prints its header, with a count of 0.
  EXPECT_EQ(printBuffers(Run),
            "pipe 0 short 6\n1\n2\n3\n4\n5\n6\npipe 1 float 0\n");
  // Read from slot 2 on, the ring wraps.
  Run.Args[0].Ring.ReadIndex = 2;
  // Moves the ring by hand, as a kernel that reads would. Two packets from slot 2 on are slots 2
  // and 3: slot 2 holds 5 and 6, and slot 3, which got no packet from the initialiser, prints as 0
  // 0.
  Run.Args[0].Ring.Committed = 2;
  EXPECT_EQ(printBuffers(Run), "pipe 0 short 4\n5\n6\n0\n0\n"
                               "pipe 1 float 0\n");
  // One pipe passed twice prints as itself.
  ASSERT_TRUE(parseRunFile("kernel k\nglobal 1\narg 0 pipe int 2 1 const 9\n"
                           "arg 1 pipe same 0\nprint 1\n",
                           Run, Error))
      << Error;
  // An alias keeps the index of the argument that owns the pipe. Its own Kind is still Pipe, so it
  // can be printed and checked like any other pipe.
  EXPECT_EQ(Run.Args[1].SamePipeAs, 0);
  EXPECT_EQ(Run.Args[1].Kind, LaunchArgument::Pipe);
  // The packets come from argument 0 but the header carries the index that was asked for, 1. Run
  // was used before, so this also shows that a new parse replaces the earlier print list of 0 and
  // 1.
  EXPECT_EQ(printBuffers(Run), "pipe 1 int 1\n9\n");
}

// Checks launches that parse well but do not fit the kernel's signature. Three signatures share
// one table layout: S for scalars and local memory, P for pipes and B for the element types of
// buffers.
TEST(RunFileTest, LaunchesTheKernelCannotTakeNameTheLine) {
  KernelSignature S;
  S.ArgumentCount = 3;
  S.TypeNames = {"int*", "uint", "float"};
  // The limit is inclusive: the row with 1024 bytes is accepted, the one with 1025 refused.
  S.LocalMemoryBytes = 1024;
  struct Case {
    const char *Args;
    const char *Error; // empty: accepted
  } Cases[] = {
      {"arg 0 buffer int 1 zero\narg 1 scalar uint 1\narg 2 scalar float 1",
       ""},
      {"arg 0 local 1024\narg 1 scalar int 1\narg 2 scalar float 1", ""},
      {"arg 0 buffer int 1 zero\narg 1 scalar uint 1\narg 2 scalar float 1\n"
       "arg 3 scalar int 4",
       "line 6: argument 3: kernel 'k' takes 3 arguments"},
      {"arg 0 buffer int 1 zero\narg 1 scalar float 1.5\narg 2 scalar float 1",
       "line 4: argument 1 is uint but the run file gives float"},
      {"arg 0 buffer int 1 zero\narg 1 scalar uint 1\narg 2 scalar int 1",
       "line 5: argument 2 is float but the run file gives int"},
      {"arg 0 buffer float 1 zero\narg 1 scalar uint 1\narg 2 scalar float 1",
       "line 3: argument 0 is int* but the run file gives a buffer of float"},
      {"arg 0 buffer uint 1 zero\narg 1 scalar uint 1\narg 2 scalar float 1",
       "line 3: argument 0 is int* but the run file gives a buffer of uint"},
      {"arg 0 local 1025\narg 1 scalar uint 1\narg 2 scalar float 1",
       "line 3: __local memory of 1025 bytes is more than the device's 1024"},
      // A struct's bytes stand for any type.
      {"arg 0 buffer int 1 zero\narg 1 struct 4 zero\narg 2 struct 4 zero", ""},
  };
  KernelSignature P = S;
  P.TypeNames = {"int*", "pipe(int4)", "mystruct"};
  // This flag, not the spelling of the type name, marks a pipe: the third parameter is called
  // plain "mystruct" and still takes one. As that name gives no packet size, a pipe of long is
  // accepted there, while pipe(int4) insists on 16 bytes.
  P.Pipes = {false, true, true};
  Case PipeCases[] = {
      {"arg 0 buffer int 1 zero\narg 1 pipe int4 2\narg 2 pipe long 1", ""},
      {"arg 0 pipe int 1\narg 1 pipe int4 2\narg 2 pipe long 1",
       "line 3: argument 0 is not a pipe but the run file gives one"},
      {"arg 0 buffer int 1 zero\narg 1 buffer int 4 zero\narg 2 pipe long 1",
       "line 4: argument 1 is a pipe but the run file gives none"},
      {"arg 0 buffer int 1 zero\narg 1 pipe int2 2\narg 2 pipe long 1",
       "line 4: argument 1 is a pipe of int4 (16 bytes) but the run file "
       "gives packets of 8 bytes"},
  };
  // A buffer holds the elements the argument points to; halves may come as
  // their bits, and a pointer to a struct takes any buffer.
  KernelSignature B = S;
  // Vectors are compared by their element, so uint4* takes a buffer of uint, and "unsigned char"
  // counts as uchar. For half*, ushort passes as raw bits but short does not.
  B.TypeNames = {"uint4*", "unsigned char*", "half*", "mystruct*"};
  // Must match the four names above. Some rows give fewer arguments and still expect a type error,
  // so a mismatch is reported ahead of the missing arguments.
  B.ArgumentCount = 4;
  Case BufferCases[] = {
      {"arg 0 buffer uint 4 zero\narg 1 buffer uchar 1 zero\n"
       "arg 2 buffer half 1 zero\narg 3 buffer int 1 zero",
       ""},
      {"arg 0 buffer uint 4 zero\narg 1 buffer uchar 1 zero\n"
       "arg 2 buffer ushort 1 zero\narg 3 buffer uchar 8 zero",
       ""},
      {"arg 0 buffer float 4 zero\narg 1 buffer uchar 1 zero",
       "line 3: argument 0 is uint4* but the run file gives a buffer of float"},
      {"arg 0 buffer uint 4 zero\narg 1 buffer char 1 zero",
       "line 4: argument 1 is unsigned char* but the run file gives a buffer "
       "of char"},
      {"arg 0 buffer uint 4 zero\narg 1 buffer uchar 1 zero\n"
       "arg 2 buffer short 1 zero",
       "line 5: argument 2 is half* but the run file gives a buffer of short"},
  };
  // The ASSERT in here returns from the lambda, not from the test, so one row that fails to parse
  // does not stop the rows after it.
  auto Check = [](const Case &C, const KernelSignature &S) {
    RunFile Run;
    std::string Error;
    ASSERT_TRUE(parseRunFile(
        std::string("kernel k\nglobal 1\n") + C.Args + "\n", Run, Error))
        << Error;
    bool Ok = checkLaunch(Run, S, Error);
    // An empty expected text means the launch must be accepted. The message is compared below only
    // after a refusal, and then in full, line number included.
    EXPECT_EQ(Ok, !*C.Error) << C.Args;
    if (!Ok) {
      EXPECT_EQ(Error, C.Error) << C.Args;
    }
  };
  for (const Case &C : Cases)
    Check(C, S);
  for (const Case &C : PipeCases)
    Check(C, P);
  for (const Case &C : BufferCases)
    Check(C, B);
}

} // namespace
