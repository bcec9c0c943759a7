//===- RSHost.h - A RenderScript launch on the host -----------------------===//

#ifndef VX_TOOLS_VX_CLRUN_RSHOST_H
#define VX_TOOLS_VX_CLRUN_RSHOST_H

#include <string>

namespace vxclrun {

// Compiles the script for the host against tools/rs/rs_host.h, calls the
// run file's foreach kernel once per element and prints the buffers as the
// other modes do; non-zero with a message on failure.
int runRenderScript(const std::string &RunPath, const std::string &Script);

} // namespace vxclrun

#endif
