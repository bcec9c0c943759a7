//===- vx-clrun.cpp - Run a run file's launch on another OpenCL runtime ---===//
//
//   vx-clrun [--cl-std=CLx.y] [--denorms-are-zero] RUNFILE kernel.cl
//   vx-clrun --reference [--denorms-are-zero] RUNFILE
//   vx-clrun --rs RUNFILE script.rs
//   vx-clrun --compare [--ulp N] [--any-zero] [--flushed FLUSHED] RUNFILE
//                      EXPECTED ACTUAL
//   --gl before any form: RUNFILE is a graphics compute entry's, whose
//   global K is argument K (platform/vxeval/GLDriver.h)
//
// The first form builds kernel.cl on the first OpenCL CPU device and runs
// the launch RUNFILE describes there, printing the buffers as vxc --run
// does. That runtime only takes ranges that are multiples of the group
// size; --reference computes the same outputs with a host version of the
// kernel, for any range and for kernels the runtime cannot build.
// --rs runs a RenderScript foreach kernel on the host: the script compiled
// against tools/rs/rs_host.h, called once per element of the run file's
// allocations (tools/rs/RSRunFile.h).
// --denorms-are-zero flushes float subnormal operands and results, as the
// target does: the device builds with -cl-denorms-are-zero, the host
// reference runs with the processor's flushing modes set.
// --compare reads two printed outputs of RUNFILE and names the first
// element where they differ (exit 1); an element may match the output
// FLUSHED of the flushing run instead of EXPECTED. Floats match within N
// ulp (0: bit for bit); --any-zero lets a zero match a zero of either sign.
//
//===----------------------------------------------------------------------===//

#include "Compare.h"
#include "RSHost.h"
#include "Reference.h"
#include "platform/vxeval/GLDriver.h"
#include "platform/vxeval/RunFile.h"

#include <CL/cl.h>
#include <CL/cl_ext.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vxeval::LaunchArgument;
using vxeval::RunFile;

namespace {
// The exit code of a device run on a machine without an OpenCL CPU device:
// the test driver reports the comparison as skipped, not as failed.
constexpr int NoDevice = 77;

// Only prints. The caller picks the exit code: main returns 0 after --help and 2 after a bad
// command line.
void usage() {
  std::fprintf(stderr,
               "usage: vx-clrun [--cl-std=CLx.y] [--denorms-are-zero] RUNFILE "
               "kernel.cl\n"
               "       vx-clrun --reference [--denorms-are-zero] RUNFILE\n"
               "       vx-clrun --rs RUNFILE script.rs\n"
               "       vx-clrun --gl [any form but --rs]: a graphics "
               "entry's run file\n"
               "       vx-clrun --compare [--ulp N] [--any-zero] "
               "[--flushed FLUSHED] RUNFILE EXPECTED ACTUAL\n");
}

// Always returns 1, so a caller can report and leave in one statement. Callers that need another
// code discard it, as compare does with the comma operator to return 2.
int fail(const std::string &Message) {
  std::fprintf(stderr, "vx-clrun: %s\n", Message.c_str());
  return 1;
}

// Opens in binary mode so the bytes arrive unchanged. An empty file is a success with empty Text,
// since only a failed open or a bad input stream counts as failure. Callers build their message
// from errno right after a false return, so nothing that may change errno belongs in between.
bool readFile(const std::string &Path, std::string &Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In)
    return false;
  std::ostringstream S;
  S << In.rdbuf();
  Text = S.str();
  return !In.bad();
}

// Run files name their arguments as a graphics entry's globals.
bool GLRunFiles = false;

// On false the message is already printed, so callers only choose an exit code. The parser depends
// on GLRunFiles, which main must have set before the first load.
bool loadRunFile(const std::string &Path, RunFile &Run) {
  std::string Text, Error;
  if (!readFile(Path, Text)) {
    fail("cannot read " + Path + ": " + std::strerror(errno));
    return false;
  }
  // Filled by the graphics parser only, and not read afterwards.
  std::vector<std::string> Names;
  if (GLRunFiles ? !vxeval::parseGLRunFile(Text, Run, Names, Error)
                 : !vxeval::parseRunFile(Text, Run, Error)) {
    fail(Path + ": " + Error);
    return false;
  }
  // Without a local size every work-item is its own group, as for vxc.
  if (!Run.HasLocal)
    for (uint64_t &L : Run.Range.Local)
      L = 1;
  return true;
}

const char *errorName(cl_int E) {
  switch (E) {
// One argument yields both the case label and the text. The # operator takes the argument
// unexpanded, so NAME(CL_INVALID_VALUE) returns "CL_INVALID_VALUE" and not its number.
#define NAME(X)                                                                \
  case X:                                                                      \
    return #X;
    NAME(CL_DEVICE_NOT_FOUND)
    NAME(CL_DEVICE_NOT_AVAILABLE)
    NAME(CL_COMPILER_NOT_AVAILABLE)
    NAME(CL_MEM_OBJECT_ALLOCATION_FAILURE)
    NAME(CL_OUT_OF_RESOURCES)
    NAME(CL_OUT_OF_HOST_MEMORY)
    NAME(CL_BUILD_PROGRAM_FAILURE)
    NAME(CL_INVALID_VALUE)
    NAME(CL_INVALID_PLATFORM)
    NAME(CL_INVALID_DEVICE)
    NAME(CL_INVALID_CONTEXT)
    NAME(CL_INVALID_COMMAND_QUEUE)
    NAME(CL_INVALID_MEM_OBJECT)
    NAME(CL_INVALID_BUILD_OPTIONS)
    NAME(CL_INVALID_PROGRAM)
    NAME(CL_INVALID_PROGRAM_EXECUTABLE)
    NAME(CL_INVALID_KERNEL_NAME)
    NAME(CL_INVALID_KERNEL)
    NAME(CL_INVALID_ARG_INDEX)
    NAME(CL_INVALID_ARG_VALUE)
    NAME(CL_INVALID_ARG_SIZE)
    NAME(CL_INVALID_KERNEL_ARGS)
    NAME(CL_INVALID_WORK_DIMENSION)
    NAME(CL_INVALID_WORK_GROUP_SIZE)
    NAME(CL_INVALID_WORK_ITEM_SIZE)
    NAME(CL_INVALID_GLOBAL_OFFSET)
    NAME(CL_INVALID_BUFFER_SIZE)
    NAME(CL_INVALID_GLOBAL_WORK_SIZE)
    NAME(CL_PLATFORM_NOT_FOUND_KHR)
#undef NAME
  default:
    return "unknown error";
  }
}

// False, after the message, when an OpenCL call failed.
bool ok(cl_int E, const std::string &What) {
  if (E == CL_SUCCESS)
    return true;
  fail(What + " failed: error " + std::to_string(E) + " (" + errorName(E) +
       ")");
  return false;
}

// Takes the first CPU device of the first platform that has one, in the order the runtime lists
// them. Platform and Device are both set only when this returns true. On false a message has been
// printed.
bool findCpuDevice(cl_platform_id &Platform, cl_device_id &Device) {
  cl_uint Count = 0;
  cl_int E = clGetPlatformIDs(0, nullptr, &Count);
  // An installation without platforms can answer in two ways: with this error code from the
  // loader, or with success and a count of zero. Both get the same message.
  if (E == CL_PLATFORM_NOT_FOUND_KHR || (E == CL_SUCCESS && Count == 0)) {
    fail("no OpenCL platform found");
    return false;
  }
  if (!ok(E, "clGetPlatformIDs"))
    return false;
  std::vector<cl_platform_id> Platforms(Count);
  if (!ok(clGetPlatformIDs(Count, Platforms.data(), nullptr),
          "clGetPlatformIDs"))
    return false;
  // A platform that answers with an error, such as having no CPU device, is passed over and the
  // search goes on.
  for (cl_platform_id P : Platforms)
    if (clGetDeviceIDs(P, CL_DEVICE_TYPE_CPU, 1, &Device, nullptr) ==
        CL_SUCCESS) {
      // Device was filled by the query above. The matching platform is recorded too because the
      // context is created with it.
      Platform = P;
      return true;
    }
  fail("no OpenCL platform has a CPU device");
  return false;
}

// The objects of one launch, released however it ends.
struct Session {
  cl_context Context = nullptr;
  cl_command_queue Queue = nullptr;
  cl_program Program = nullptr;
  cl_kernel Kernel = nullptr;
  // Indexed by argument number and holding both buffers and images. Scalars, local memory and
  // samplers leave a null entry, which the readback uses to skip them.
  std::vector<cl_mem> Buffers;
  std::vector<cl_sampler> Samplers;
  // The buffers that 1-D buffer images are made over.
  std::vector<cl_mem> ImageBuffers;
  // Handles start out null and are tested, because a launch can stop after any of the creation
  // steps. ImageBuffers and Samplers need no test: their handles are added only once creation has
  // succeeded.
  ~Session() {
    for (cl_mem B : Buffers)
      if (B)
        clReleaseMemObject(B);
    for (cl_mem B : ImageBuffers)
      clReleaseMemObject(B);
    for (cl_sampler Sm : Samplers)
      clReleaseSampler(Sm);
    if (Kernel)
      clReleaseKernel(Kernel);
    if (Program)
      clReleaseProgram(Program);
    if (Queue)
      clReleaseCommandQueue(Queue);
    if (Context)
      clReleaseContext(Context);
  }
};

// Returns 0 after printing the buffers, NoDevice when the device search fails, and 1 for any other
// failure. The range and the source file are checked before the search, so mistakes there are
// reported even on a machine without a device. Run's buffer and image bytes are overwritten with
// the results.
int runOnDevice(RunFile &Run, const std::string &RunPath,
                const std::string &SourcePath, const std::string &Standard,
                bool DenormsAreZero) {
  const vxeval::NDRange &R = Run.Range;
  // A global size of 10 with a local size of 4 leaves a remainder of 2 and is refused. The local
  // sizes must be filled in by now; loadRunFile sets them to 1 when the run file has none.
  for (unsigned D = 0; D < R.Dimensions; ++D)
    if (R.Global[D] % R.Local[D])
      return fail(RunPath + ": global size " + std::to_string(R.Global[D]) +
                  " in dimension " + std::to_string(D) +
                  " is not a multiple of the local size " +
                  std::to_string(R.Local[D]) +
                  "; the OpenCL device only runs uniform work-groups "
                  "(--reference computes such launches)");
  std::string Source;
  if (!readFile(SourcePath, Source))
    return fail("cannot read " + SourcePath + ": " + std::strerror(errno));

  cl_platform_id Platform;
  cl_device_id Device;
  if (!findCpuDevice(Platform, Device))
    return NoDevice;
  // Declared before the first object is created, so each early return below releases whatever
  // exists by then.
  Session S;
  cl_int E = CL_SUCCESS;
  // The property list is pairs of name and value, ended by a zero.
  cl_context_properties Props[] = {CL_CONTEXT_PLATFORM,
                                   cl_context_properties(Platform), 0};
  S.Context = clCreateContext(Props, 1, &Device, nullptr, nullptr, &E);
  if (!ok(E, "clCreateContext"))
    return 1;
  // No properties are requested, so the queue runs its commands in order and the reads at the end
  // see the finished kernel's output.
  S.Queue = clCreateCommandQueue(S.Context, Device, 0, &E);
  if (!ok(E, "clCreateCommandQueue"))
    return 1;
  const char *Text = Source.c_str();
  size_t Length = Source.size();
  S.Program = clCreateProgramWithSource(S.Context, 1, &Text, &Length, &E);
  if (!ok(E, "clCreateProgramWithSource"))
    return 1;
  // Without -cl-kernel-arg-info the runtime need not keep argument type names for a program built
  // from source, and the queries below would leave Signature with empty names.
  std::string Options = "-cl-std=" + Standard + " -cl-kernel-arg-info";
  if (DenormsAreZero)
    Options += " -cl-denorms-are-zero";
  E = clBuildProgram(S.Program, 1, &Device, Options.c_str(), nullptr, nullptr);
  if (E != CL_SUCCESS) {
    size_t Size = 0;
    std::string Log;
    // The first call asks for the size alone, the second fetches the text. E still holds the build
    // error, so these results must not be stored in it.
    if (clGetProgramBuildInfo(S.Program, Device, CL_PROGRAM_BUILD_LOG, 0,
                              nullptr, &Size) == CL_SUCCESS &&
        Size) {
      Log.resize(Size);
      clGetProgramBuildInfo(S.Program, Device, CL_PROGRAM_BUILD_LOG, Size,
                            &Log[0], nullptr);
      // The reported size counts the terminating null. Cutting at the first null makes Log.back()
      // the last real character, which the newline test below relies on: a log of "bad\n" arrives
      // as 5 bytes and becomes 4.
      Log.resize(std::strlen(Log.c_str()));
    }
    // Called for its message only; E is known to be an error here.
    ok(E, "building " + SourcePath + " with " + Options);
    std::fprintf(stderr, "%s%s", Log.c_str(),
                 !Log.empty() && Log.back() != '\n' ? "\n" : "");
    return 1;
  }
  S.Kernel = clCreateKernel(S.Program, Run.Kernel.c_str(), &E);
  if (!ok(E, "clCreateKernel '" + Run.Kernel + "'"))
    return 1;
  cl_uint ArgCount = 0;
  if (!ok(clGetKernelInfo(S.Kernel, CL_KERNEL_NUM_ARGS, sizeof(ArgCount),
                          &ArgCount, nullptr),
          "clGetKernelInfo"))
    return 1;
  vxeval::KernelSignature Signature;
  Signature.ArgumentCount = ArgCount;
  for (cl_uint I = 0; I < ArgCount; ++I) {
    // Zeroed and reset to empty on failure, so a type name that is unavailable or longer than the
    // array becomes an empty string.
    char Name[256] = {};
    if (clGetKernelArgInfo(S.Kernel, I, CL_KERNEL_ARG_TYPE_NAME, sizeof(Name),
                           Name, nullptr) != CL_SUCCESS)
      Name[0] = 0;
    Signature.TypeNames.push_back(Name);
  }
  // If the device does not answer, Signature keeps its own default for the local memory size.
  cl_ulong LocalBytes = 0;
  if (clGetDeviceInfo(Device, CL_DEVICE_LOCAL_MEM_SIZE, sizeof(LocalBytes),
                      &LocalBytes, nullptr) == CL_SUCCESS)
    Signature.LocalMemoryBytes = LocalBytes;
  std::string Error;
  if (!vxeval::checkLaunch(Run, Signature, Error))
    return fail(RunPath + ": " + Error);
  // The loops below use the same index for Run.Args and for the kernel's parameters, so the counts
  // must agree. With fewer values than parameters, some would stay unset and the launch would be
  // rejected.
  if (ArgCount != Run.Args.size())
    return fail(RunPath + ": kernel '" + Run.Kernel + "' takes " +
                std::to_string(ArgCount) + " arguments, the run file gives " +
                std::to_string(Run.Args.size()));

  // Sized up front with nulls, so the cleanup and the readback can walk all entries whichever
  // arguments have been handled.
  S.Buffers.assign(Run.Args.size(), nullptr);
  for (size_t I = 0; I < Run.Args.size(); ++I) {
    LaunchArgument &A = Run.Args[I];
    std::string What = "clSetKernelArg " + std::to_string(I);
    switch (A.Kind) {
    case LaunchArgument::Buffer:
      // The runtime copies the initial contents, so A.Bytes stays as loaded until the readback
      // replaces it.
      S.Buffers[I] =
          clCreateBuffer(S.Context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                         A.Bytes.size(), A.Bytes.data(), &E);
      // The || matters: the argument is set only if the buffer was created.
      if (!ok(E, "clCreateBuffer for argument " + std::to_string(I)) ||
          !ok(clSetKernelArg(S.Kernel, cl_uint(I), sizeof(cl_mem),
                             &S.Buffers[I]),
              What))
        return 1;
      break;
    case LaunchArgument::Scalar:
      // The byte count must be exactly the size of the kernel's parameter, otherwise the runtime
      // reports CL_INVALID_ARG_SIZE.
      if (!ok(clSetKernelArg(S.Kernel, cl_uint(I), A.Bytes.size(),
                             A.Bytes.data()),
              What))
        return 1;
      break;
    case LaunchArgument::Local:
      // A size with a null pointer is how OpenCL is asked for local memory; there is nothing to
      // copy in or read back.
      if (!ok(clSetKernelArg(S.Kernel, cl_uint(I), A.LocalBytes, nullptr),
              What))
        return 1;
      break;
    case LaunchArgument::Image: {
      // Types and Shapes are indexed directly by A.Channels and A.Shape, so their order must
      // follow the values of those fields. A new channel type or shape needs an entry at the
      // matching position.
      static const cl_channel_type Types[] = {
          CL_FLOAT, CL_UNORM_INT8, CL_SIGNED_INT32, CL_UNSIGNED_INT32};
      static const cl_mem_object_type Shapes[] = {
          CL_MEM_OBJECT_IMAGE1D,       CL_MEM_OBJECT_IMAGE1D_BUFFER,
          CL_MEM_OBJECT_IMAGE1D_ARRAY, CL_MEM_OBJECT_IMAGE2D,
          CL_MEM_OBJECT_IMAGE2D_ARRAY, CL_MEM_OBJECT_IMAGE3D};
      cl_image_format Format = {CL_RGBA, Types[A.Channels]};
      cl_image_desc Desc = {};
      Desc.image_type = Shapes[A.Shape];
      Desc.image_width = A.Width;
      // Height, depth and array size are filled in only for the shapes that have them and are 0
      // otherwise.
      Desc.image_height = A.Shape == LaunchArgument::Image2D ||
                                  A.Shape == LaunchArgument::Image2DArray ||
                                  A.Shape == LaunchArgument::Image3D
                              ? A.Height
                              : 0;
      Desc.image_depth = A.Shape == LaunchArgument::Image3D ? A.Depth : 0;
      Desc.image_array_size = A.Shape == LaunchArgument::Image1DArray ||
                                      A.Shape == LaunchArgument::Image2DArray
                                  ? A.Layers
                                  : 0;
      cl_mem_flags Flags = CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR;
      void *Host = A.Bytes.data();
      if (A.Shape == LaunchArgument::Image1DBuffer) {
        // The image takes its texels from the buffer it is made over.
        Desc.buffer =
            clCreateBuffer(S.Context, Flags, A.Bytes.size(), Host, &E);
        if (!ok(E, "clCreateBuffer for image argument " + std::to_string(I)))
          return 1;
        // Kept apart from Buffers, whose entry for this argument is the image itself. The readback
        // goes through the image, and this list only ensures the release.
        S.ImageBuffers.push_back(Desc.buffer);
        // The contents are already in the buffer. Asking for a host copy with a null pointer would
        // make clCreateImage fail.
        Flags = CL_MEM_READ_WRITE;
        Host = nullptr;
      }
      // The row and slice pitches in Desc are zero, which for host data means tightly packed
      // texels; A.Bytes must be laid out that way.
      S.Buffers[I] = clCreateImage(S.Context, Flags, &Format, &Desc, Host, &E);
      if (!ok(E, "clCreateImage for argument " + std::to_string(I)) ||
          !ok(clSetKernelArg(S.Kernel, cl_uint(I), sizeof(cl_mem),
                             &S.Buffers[I]),
              What))
        return 1;
      break;
    }
    case LaunchArgument::Sampler: {
      // Bit 0 of SamplerBits selects normalized coordinates, the three bits above it index this
      // table, and 0x20 selects linear filtering. For 0x23, bit 0 is set, (0x23 >> 1) & 7 is 1,
      // giving CL_ADDRESS_CLAMP_TO_EDGE, and the filter is linear.
      static const cl_addressing_mode Addressing[] = {
          CL_ADDRESS_NONE, CL_ADDRESS_CLAMP_TO_EDGE, CL_ADDRESS_CLAMP,
          CL_ADDRESS_REPEAT, CL_ADDRESS_MIRRORED_REPEAT};
      cl_sampler Sm = clCreateSampler(
          S.Context, (A.SamplerBits & 1) ? CL_TRUE : CL_FALSE,
          Addressing[(A.SamplerBits >> 1) & 7],
          (A.SamplerBits & 0x20) ? CL_FILTER_LINEAR : CL_FILTER_NEAREST, &E);
      if (!ok(E, "clCreateSampler for argument " + std::to_string(I)))
        return 1;
      // Stored before the argument is set, so it is released even if that call fails. It must live
      // until the launch, because setting an argument does not take a reference to the object.
      S.Samplers.push_back(Sm);
      if (!ok(clSetKernelArg(S.Kernel, cl_uint(I), sizeof(cl_sampler), &Sm),
              What))
        return 1;
      break;
    }
    case LaunchArgument::Pipe:
      // A pipe's packets never reach the host through OpenCL.
      return fail(RunPath + ": argument " + std::to_string(I) +
                  " is a pipe, which this runner gives only to the host "
                  "reference (--reference)");
    }
  }

  // Copied into size_t arrays, the type the enqueue call takes. It reads only the first
  // R.Dimensions entries of each.
  size_t Global[3], Local[3], Offset[3];
  for (unsigned D = 0; D < 3; ++D) {
    Global[D] = R.Global[D];
    Local[D] = R.Local[D];
    Offset[D] = R.Offset[D];
  }
  // The enqueue only submits the launch; clFinish waits for it to end before the results are read.
  if (!ok(clEnqueueNDRangeKernel(S.Queue, S.Kernel, R.Dimensions, Offset,
                                 Global, Local, 0, nullptr, nullptr),
          "clEnqueueNDRangeKernel") ||
      !ok(clFinish(S.Queue), "clFinish"))
    return 1;
  // Copies the results over the initial contents in Run, which is where printBuffers takes them
  // from.
  for (size_t I = 0; I < Run.Args.size(); ++I) {
    LaunchArgument &A = Run.Args[I];
    if (!S.Buffers[I])
      continue;
    if (A.Kind == LaunchArgument::Image) {
      // The second and third extents of the region are the height, depth
      // and layers the image has, in that order.
      size_t Origin[3] = {0, 0, 0}, Region[3] = {A.Width, 1, 1};
      // A 1-D array 8 wide with 5 layers reads {8, 5, 1}; a 2-D array of 8 by 4 with 3 layers
      // reads {8, 4, 3}. The product stands for depth or layers, whichever the shape has, so
      // extents a shape lacks must be 1 and not 0.
      if (A.Shape == LaunchArgument::Image1DArray)
        Region[1] = A.Layers;
      else
        Region[1] = A.Height, Region[2] = A.Depth * A.Layers;
      // Blocking, with zero pitches, so the texels come back tightly packed as they were supplied.
      if (!ok(clEnqueueReadImage(S.Queue, S.Buffers[I], CL_TRUE, Origin, Region,
                                 0, 0, A.Bytes.data(), 0, nullptr, nullptr),
              "clEnqueueReadImage for argument " + std::to_string(I)))
        return 1;
      continue;
    }
    if (!ok(clEnqueueReadBuffer(S.Queue, S.Buffers[I], CL_TRUE, 0,
                                A.Bytes.size(), A.Bytes.data(), 0, nullptr,
                                nullptr),
            "clEnqueueReadBuffer for argument " + std::to_string(I)))
      return 1;
  }
  // Only results go to stdout. Messages go to stderr, so a saved output can be given to --compare
  // as it is.
  std::fputs(vxeval::printBuffers(Run).c_str(), stdout);
  return 0;
}

// Exits with 0 after printing, 1 on any failure. The kernel works directly on Run's bytes, so no
// separate readback is needed.
int runReference(const std::string &RunPath, bool DenormsAreZero) {
  RunFile Run;
  if (!loadRunFile(RunPath, Run))
    return 1;
  std::string Error;
#if defined(__SSE__)
  // Flush to zero and denormals are zero: the reference's float arithmetic
  // flushes subnormal results and operands.
  unsigned Saved = _mm_getcsr();
  // Or-ing into the saved value adds the two flushing bits, 0x8000 for results and 0x0040 for
  // operands, and keeps the current rounding mode and exception masks.
  if (DenormsAreZero)
    _mm_setcsr(Saved | 0x8040u);
  bool Done = vxclrun::runReference(Run, Error);
  // Restored before anything is printed, so the flushing covers the kernel's arithmetic and not
  // the formatting of its results. It runs whether or not the reference succeeded.
  _mm_setcsr(Saved);
#else
  // Refused rather than ignored: without the mode switch the outputs would keep their subnormals
  // and not be those of a flushing target.
  if (DenormsAreZero)
    return fail("--denorms-are-zero with --reference needs an SSE host");
  bool Done = vxclrun::runReference(Run, Error);
#endif
  if (!Done)
    return fail(RunPath + ": " + Error);
  std::fputs(vxeval::printBuffers(Run).c_str(), stdout);
  return 0;
}

// Returns 0 for a match, 1 for a difference and 2 when the comparison could not be made, so a
// script can tell a wrong result from a missing file.
int compare(const std::string &RunPath, const std::string &ExpectedPath,
            const std::string &ActualPath, const std::string &FlushedPath,
            vxclrun::FloatBound Bound) {
  RunFile Run;
  if (!loadRunFile(RunPath, Run))
    return 2;
  std::string Expected, Actual, Flushed, Message;
  // The pairs hold pointers, so readFile fills the local strings themselves. An empty path is
  // skipped, which is how a missing --flushed passes through.
  for (auto [Path, Text] :
       {std::pair(&ExpectedPath, &Expected), std::pair(&ActualPath, &Actual),
        std::pair(&FlushedPath, &Flushed)})
    if (!Path->empty() && !readFile(*Path, *Text))
      return fail("cannot read " + *Path + ": " + std::strerror(errno)), 2;
  // A null pointer says that no flushing run was given, which differs from one whose output is
  // empty.
  switch (vxclrun::compareOutputs(Run, Expected, Actual, Bound, Message,
                                  FlushedPath.empty() ? nullptr : &Flushed)) {
  case vxclrun::CompareResult::Match:
    return 0;
  case vxclrun::CompareResult::Mismatch:
    // A difference is this mode's result, so it goes to stdout, unlike the error messages.
    std::printf("%s\n", Message.c_str());
    return 1;
  case vxclrun::CompareResult::Error:
    return fail(Message), 2;
  }
  return 2;
}

// Ulps is written only on success. The minus sign is tested first because strtoul accepts it and
// wraps the value instead of failing.
bool parseUlps(const std::string &Word, uint32_t &Ulps) {
  if (Word.empty() || Word[0] == '-')
    return false;
  // strtoul sets errno on overflow but does not clear it on success, so an earlier error would
  // otherwise be taken for one.
  errno = 0;
  char *End = nullptr;
  unsigned long V = std::strtoul(Word.c_str(), &End, 10);
  // "4x" fails because End stops at the x. 4294967295 is accepted; 4294967296 is too large, caught
  // by the last test where long has 64 bits and by errno where it has 32.
  if (*End || errno || V > UINT32_MAX)
    return false;
  Ulps = uint32_t(V);
  return true;
}
} // namespace

int main(int argc, char **argv) {
  // The last mode option on the command line wins; with none, the launch runs on the device.
  enum { Device, Reference, Compare, Script } Mode = Device;
  std::string Standard = "CL1.2";
  vxclrun::FloatBound Bound;
  // Records that --ulp or --any-zero was seen, so that even --ulp 0 is rejected outside --compare.
  bool BoundGiven = false, DenormsAreZero = false;
  std::string FlushedPath;
  std::vector<std::string> Files;
  for (int I = 1; I < argc; ++I) {
    std::string Arg = argv[I];
    if (Arg == "--reference")
      Mode = Reference;
    else if (Arg == "--compare")
      Mode = Compare;
    else if (Arg == "--rs")
      Mode = Script;
    else if (Arg == "--gl")
      GLRunFiles = true;
    else if (Arg.rfind("--cl-std=", 0) == 0 && Arg.size() > 9)
      Standard = Arg.substr(9);
    else if (Arg == "--denorms-are-zero")
      DenormsAreZero = true;
    else if (Arg == "--flushed" || Arg.rfind("--flushed=", 0) == 0) {
      // Both spellings are taken: the separate form consumes the next word, the joined form drops
      // the 10 characters of "--flushed=". A missing word and an empty value both end up as the
      // empty string rejected below.
      FlushedPath =
          Arg == "--flushed" ? (I + 1 < argc ? argv[++I] : "") : Arg.substr(10);
      if (FlushedPath.empty()) {
        fail("--flushed takes the flushing run's output");
        return 2;
      }
    } else if (Arg == "--ulp" || Arg.rfind("--ulp=", 0) == 0) {
      // "--ulp=" is 6 characters long, so "--ulp=4" gives "4". A missing word becomes an empty
      // string, which parseUlps refuses.
      std::string Value =
          Arg == "--ulp" ? (I + 1 < argc ? argv[++I] : "") : Arg.substr(6);
      if (!parseUlps(Value, Bound.Ulps)) {
        fail("--ulp takes a non-negative integer, not '" + Value + "'");
        return 2;
      }
      BoundGiven = true;
    } else if (Arg == "--any-zero") {
      Bound.EitherZero = true;
      BoundGiven = true;
    } else if (Arg == "-h" || Arg == "--help") {
      usage();
      return 0;
    } else if (Arg.size() > 1 && Arg[0] == '-') {
      // A lone "-" does not get here; it counts as a file name.
      fail("unknown argument '" + Arg + "'");
      usage();
      return 2;
    } else
      Files.push_back(Arg);
  }
  // The device and script modes take a run file and a source, the reference only a run file, and
  // --compare a run file and two outputs.
  size_t Want = Mode == Device || Mode == Script ? 2
                : Mode == Reference              ? 1
                                                 : 3;
  // These options change only how outputs are compared, so giving one in another mode is a usage
  // error instead of being silently ignored.
  bool CompareOnly = BoundGiven || !FlushedPath.empty();
  if (Files.size() != Want || (CompareOnly && Mode != Compare) ||
      (DenormsAreZero && Mode == Compare)) {
    usage();
    return 2;
  }
  // The script runner takes no flushing option, so that combination prints the usage and returns
  // 2.
  if (Mode == Script)
    return DenormsAreZero ? (usage(), 2)
                          : vxclrun::runRenderScript(Files[0], Files[1]);
  if (Mode == Compare)
    return compare(Files[0], Files[1], Files[2], FlushedPath, Bound);
  if (Mode == Reference)
    return runReference(Files[0], DenormsAreZero);
  RunFile Run;
  if (!loadRunFile(Files[0], Run))
    return 1;
  return runOnDevice(Run, Files[0], Files[1], Standard, DenormsAreZero);
}
