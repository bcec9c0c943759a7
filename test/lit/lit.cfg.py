import os
import lit.formats

config.name = "vxwriter"
config.test_format = lit.formats.ShTest(True)
config.suffixes = [".ll", ".cl", ".test", ".rs"]
config.excludes = ["Inputs", "lit.cfg.py", "lit.site.cfg.py.in"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(os.path.dirname(config.vx_tools_dir), "test", "lit-out")

llvm_bin = config.llvm_tools_dir
config.substitutions.append(("%vx-opt", os.path.join(config.vx_tools_dir, "vx-opt")))
config.substitutions.append(("%vxc", os.path.join(config.vx_tools_dir, "vxc")))
# The tests' own reader of RenderScript kernel streams, and the checksum
# library the streams are signed with.
vx_build = os.path.dirname(config.vx_tools_dir)
config.substitutions.append(("%vx-rs-stream", os.path.join(vx_build, "test", "rsstream", "vx-rs-stream")))
config.substitutions.append(("%zeved", os.path.join(vx_build, "platform", "zeved", "libZEVED.sha1.so")))
# vx-clrun is built only where an OpenCL runtime is found.
vx_clrun = os.path.join(config.vx_tools_dir, "vx-clrun", "vx-clrun")
config.substitutions.append(("%vx-clrun", vx_clrun))
if os.path.exists(vx_clrun):
    config.available_features.add("vx-clrun")
config.substitutions.append(("FileCheck", os.path.join(llvm_bin, "FileCheck")))
config.substitutions.append(("%not", os.path.join(llvm_bin, "not")))
config.substitutions.append(("%clang", "clang-14"))
# vx-clrun is built where an OpenCL runtime is found.
vx_clrun = os.path.join(config.vx_tools_dir, "vx-clrun", "vx-clrun")
if os.path.exists(vx_clrun):
    config.available_features.add("vx-clrun")
    config.substitutions.append(("%vx-clrun", vx_clrun))
config.environment["PATH"] = os.pathsep.join([config.vx_tools_dir, llvm_bin, config.environment.get("PATH", "")])
